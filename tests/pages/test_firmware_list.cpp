// The firmware list document reader and the rules for what a document may make the program fetch
// and store: the layout and its types, the https-only URLs, the file names that stay inside the
// firmware folder, the MD5 check of a stored file and the replacing rename. No widgets, no network.

#include "firmwarefile.h"
#include "firmwarelist.h"
#include "firmwarerecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Returns true only when the file opened and every byte was written; Truncate makes a rewrite
// replace the whole earlier content instead of overwriting only its start.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as "<missing>", so a comparison against the expected bytes
// fails visibly instead of matching an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Records as one comparable text: "type|version|url|md5" per record, separated by ';'.
QString Flatten(const QVector<FirmwareRecord>& records)
{
    // No records give an empty string, which is what the rows without records expect; a record
    // with only type "T" and url "u" flattens to "T||u|", with empty fields kept in place.
    QStringList texts;
    for (const FirmwareRecord& record : records)
        texts << QStringList{record.type, record.version, record.url, record.md5}.join('|');
    return texts.join(';');
}

} // namespace

// QtTest runs initTestCase once first, then each test slot once per row that its *_data slot adds;
// each slot reads that row's values with QFETCH.
class TestFirmwareList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void read_data();
    void read();
    void listUrl();
    void urls_data();
    void urls();
    void names_data();
    void names();
    void md5_data();
    void md5();
    void replace();
};

// Starts from an empty firmware folder, so files from an earlier run cannot change the md5 and
// replace checks; those tests write into this folder and need it to exist.
void TestFirmwareList::initTestCase()
{
    QDir(FirmwareFolderPath()).removeRecursively();
    QVERIFY(EnsureFirmwareFolder());
}

void TestFirmwareList::read_data()
{
    // "groups" counts the entries of "result", and "records" is the Flatten text of every list
    // entry across all groups, in document order.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QString>("records");

    QTest::newRow("two groups in order")
        << QByteArray(R"j({"result":[{"list":[{"type":"KZ-USWD","version":"V1","url":"https://h/a.REL","md5":"AA"}]},)j"
                      R"j({"list":[{"type":"VU-DO(Ruz.E)","version":"V2","url":"https://h/b.REL","md5":"BB"}]}]})j")
        << true << 2 << "KZ-USWD|V1|https://h/a.REL|AA;VU-DO(Ruz.E)|V2|https://h/b.REL|BB";
    QTest::newRow("other members ignored, duplicates kept")
        << QByteArray(R"j({"code":0,"result":[{"name":"x","list":[{"type":"T","url":"u","extra":[1]},)j"
                      R"j({"type":"T","url":"u"}]}],"more":{}})j")
        << true << 1 << "T||u|;T||u|";
    QTest::newRow("missing md5 is empty") << QByteArray(R"j({"result":[{"list":[{"type":"T","version":"V","url":"u"}]}]})j")
                                          << true << 1 << "T|V|u|";
    QTest::newRow("no result") << QByteArray(R"j({"other":1})j") << true << 0 << "";
    QTest::newRow("empty result") << QByteArray(R"j({"result":[]})j") << true << 0 << "";
    // A group with no "list" still counts as a group but adds no records: groups are counted by
    // result entries, not by entries that have a list.
    QTest::newRow("group without list") << QByteArray(R"j({"result":[{}]})j") << true << 1 << "";
    QTest::newRow("UTF-8 texts") << QByteArray("{\"result\":[{\"list\":[{\"type\":\"\xE5\x9B\xBA\xE4\xBB\xB6\"}]}]}")
                                 << true << 1 << QString::fromUtf8("\xE5\x9B\xBA\xE4\xBB\xB6|||");

    // Refused whole: the program keeps the list it had.
    QTest::newRow("not JSON") << QByteArray("<html>502 Bad Gateway</html>") << false << 0 << "";
    // A document cut off partway is refused as a whole, not read up to the break.
    QTest::newRow("cut short") << QByteArray(R"j({"result":[{"list":[{"type":"T")j") << false << 0 << "";
    QTest::newRow("empty text") << QByteArray() << false << 0 << "";
    QTest::newRow("top level array") << QByteArray(R"j([{"result":[]}])j") << false << 0 << "";
    QTest::newRow("result not an array") << QByteArray(R"j({"result":{"list":[]}})j") << false << 0 << "";
    QTest::newRow("group not an object") << QByteArray(R"j({"result":[[]]})j") << false << 0 << "";
    QTest::newRow("list not an array") << QByteArray(R"j({"result":[{"list":"x"}]})j") << false << 0 << "";
    // One bad entry refuses the whole document even though the entry before it is valid, so a
    // reading never holds only part of a list.
    QTest::newRow("entry not an object") << QByteArray(R"j({"result":[{"list":[{"type":"T"},7]}]})j") << false << 0 << "";
    // A member that is present with the wrong type refuses the document, while a missing member
    // reads as an empty string, as the rows above show.
    QTest::newRow("version a number") << QByteArray(R"j({"result":[{"list":[{"type":"T","version":1.2}]}]})j") << false << 0 << "";
    QTest::newRow("url null") << QByteArray(R"j({"result":[{"list":[{"type":"T","url":null}]}]})j") << false << 0 << "";
    QTest::newRow("md5 an array") << QByteArray(R"j({"result":[{"list":[{"md5":["AA"]}]}]})j") << false << 0 << "";
}

void TestFirmwareList::read()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, groups);
    QFETCH(QString, records);

    const FirmwareListReading reading = ReadFirmwareList(text);
    QCOMPARE(reading.ok, ok);
    QCOMPARE(reading.groups, groups);
    QCOMPARE(Flatten(reading.records), records);
    // The error text is empty exactly when the reading succeeded, so callers may test either one.
    QCOMPARE(reading.error.isEmpty(), ok);
}

void TestFirmwareList::listUrl()
{
    // With no origin set, the build-time KZ_FIRMWARE_ORIGIN is used.
    QCOMPARE(FirmwareServerOrigin(), QStringLiteral(KZ_FIRMWARE_ORIGIN));
    QCOMPARE(FirmwareListUrl(), QStringLiteral(KZ_FIRMWARE_ORIGIN "/upload/download/kzsensor.json"));
    SetFirmwareServerOrigin(QStringLiteral("https://127.0.0.1:4443/"));
    QCOMPARE(FirmwareListUrl(), QStringLiteral("https://127.0.0.1:4443/upload/download/kzsensor.json"));
    // An empty origin brings the default back; the setting is shared state, so this also leaves
    // later tests on the default.
    SetFirmwareServerOrigin(QString());
    QCOMPARE(FirmwareServerOrigin(), QStringLiteral(KZ_FIRMWARE_ORIGIN));
    // The fetched list document is cached in the firmware folder itself, which is why its name is
    // refused as a firmware store name below.
    QCOMPARE(FirmwareCachePath(), FirmwareFolderPath() + "/kzsensor.json");
}

void TestFirmwareList::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://firmware.invalid/fw/a.REL" << true;
    QTest::newRow("https with port") << "https://127.0.0.1:8443/a.REL" << true;
    // The scheme is matched without regard to case, but only https passes.
    QTest::newRow("upper-case scheme") << "HTTPS://firmware.invalid/a.REL" << true;
    QTest::newRow("http") << "http://firmware.invalid/a.REL" << false;
    QTest::newRow("ftp") << "ftp://firmware.invalid/a.REL" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // An https URL must also have a host: an empty host is refused.
    QTest::newRow("no host") << "https:///a.REL" << false;
    QTest::newRow("relative") << "/fw/a.REL" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFirmwareList::urls()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(IsAllowedFirmwareUrl(url), allowed);
}

void TestFirmwareList::names_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("stored"); // the name it is stored under; empty: refused

    QTest::newRow("plain") << "https://h/fw/KZ-USWD_V1.02.A1.REL" << "KZ-USWD_V1.02.A1.REL";
    // Dots inside a name are allowed; only the whole names "." and ".." are refused.
    QTest::newRow("dots inside") << "https://h/..REL" << "..REL";
    QTest::newRow("ends in slash") << "https://h/fw/" << "";
    QTest::newRow("dot") << "https://h/fw/." << "";
    QTest::newRow("dot dot") << "https://h/fw/.." << "";
    // A backslash is refused whether or not a platform would read it as a separator, so the name
    // cannot leave the folder that way.
    QTest::newRow("backslash") << "https://h/fw/..\\..\\evil.REL" << "";
    QTest::newRow("NUL") << QString("https://h/fw/a") + QChar(0) + ".REL" << "";
    QTest::newRow("newline") << "https://h/fw/a\n.REL" << "";
    // Names the program uses for its own files in the folder are refused, so a record cannot make
    // a download overwrite the cached list or a temporary file.
    QTest::newRow("the cached document") << "https://h/kzsensor.json" << "";
    QTest::newRow("a temporary name") << "https://h/KZ-USWD-TEMP.REL" << "";
    QTest::newRow("the list page's temporary name") << "https://h/FIRMWARE-LIST-TEMP.REL" << "";
}

void TestFirmwareList::names()
{
    QFETCH(QString, url);
    QFETCH(QString, stored);
    FirmwareRecord record;
    record.url = url;
    // Only the url is set; the stored name comes from its last path part alone.
    QCOMPARE(FirmwareStoreName(record), stored);
}

void TestFirmwareList::md5_data()
{
    // RFC 1321, appendix A.5: MD5("abc").
    QTest::addColumn<QString>("md5");
    QTest::addColumn<bool>("matches");
    // The hash is compared without regard to case and after trimming blanks, as the next two rows
    // show.
    QTest::newRow("lower case") << "900150983cd24fb0d6963f7d28e17f72" << true;
    QTest::newRow("upper case") << "900150983CD24FB0D6963F7D28E17F72" << true;
    QTest::newRow("surrounding blanks") << " 900150983cd24fb0d6963f7d28e17f72\n" << true;
    QTest::newRow("one digit off") << "900150983cd24fb0d6963f7d28e17f73" << false;
    // A record without md5 reads as an empty string (see the "missing md5 is empty" row), and an
    // empty string never matches, so such a file cannot pass the check.
    QTest::newRow("empty: not trusted") << "" << false;
    QTest::newRow("short") << "900150983cd24fb0d6963f7d28e17f7" << false;
    QTest::newRow("not hexadecimal") << "900150983cd24fb0d6963f7d28e17fzz" << false;
}

void TestFirmwareList::md5()
{
    QFETCH(QString, md5);
    QFETCH(bool, matches);
    // Each row writes abc.REL again, so every row checks the same three bytes.
    const QString path = FirmwareFolderPath() + "/abc.REL";
    QVERIFY(WriteFile(path, "abc"));
    QCOMPARE(FirmwareMd5Matches(path, md5), matches);
    // A file that does not exist never matches, even when it is given the correct hash.
    QVERIFY(!FirmwareMd5Matches(FirmwareFolderPath() + "/missing.REL", "900150983cd24fb0d6963f7d28e17f72"));
}

void TestFirmwareList::replace()
{
    // ReplaceFirmwareFile takes both names relative to this folder.
    const QString folder = FirmwareFolderPath();
    // Replaces an older file of the name in one step.
    QVERIFY(WriteFile(folder + "/KZ-USWD-TEMP.REL", "new"));
    QVERIFY(WriteFile(folder + "/fw.REL", "old"));
    // Moves the temporary file onto fw.REL even though fw.REL already exists; the old content is
    // gone and the temporary name no longer exists afterwards.
    QVERIFY(ReplaceFirmwareFile("KZ-USWD-TEMP.REL", "fw.REL"));
    QCOMPARE(ReadFile(folder + "/fw.REL"), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(folder + "/KZ-USWD-TEMP.REL"));

    // Never over a folder; the temporary file goes.
    QVERIFY(QDir(folder).mkpath("taken.REL"));
    QVERIFY(WriteFile(folder + "/KZ-USWD-TEMP.REL", "new"));
    // A folder of the target name is never replaced: the call fails, the folder stays, and the
    // temporary file is removed anyway.
    QVERIFY(!ReplaceFirmwareFile("KZ-USWD-TEMP.REL", "taken.REL"));
    QVERIFY(QFileInfo(folder + "/taken.REL").isDir());
    QVERIFY(!QFileInfo::exists(folder + "/KZ-USWD-TEMP.REL"));

    // Never out of the folder.
    QVERIFY(WriteFile(folder + "/KZ-USWD-TEMP.REL", "new"));
    // A target name with "../" is refused, and nothing is created outside the folder.
    QVERIFY(!ReplaceFirmwareFile("KZ-USWD-TEMP.REL", "../escaped.REL"));
    QVERIFY(!QFileInfo::exists(folder + "/../escaped.REL"));
}

// Runs under a QCoreApplication, since none of these checks needs widgets.
QTEST_GUILESS_MAIN(TestFirmwareList)
#include "test_firmware_list.moc"
