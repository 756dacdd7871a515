// The firmware file functions and the firmware records: the .REL header reader on good, short,
// odd and unreadable files, the model lookup in the firmware list, and the small file
// utilities. No sensor is needed. Expected MD5 digests are the RFC 1321 test-suite values.

#include "KzResult.h"
#include "firmwarefile.h"
#include "firmwarerecord.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <string>

namespace {

// A .REL header (37 bytes): 8 filler bytes, the model code (little-endian), the version field
// (8 bytes) and the modify-time field (19 bytes), each text zero-padded, then `image`.
QByteArray RelFile(uint16_t modelCode, const QByteArray& version, const QByteArray& time,
                   const QByteArray& image = QByteArray("firmware image"))
{
    // The header is 37 bytes: filler at offsets 0 to 7, the model code at 8 and 9 with the low
    // byte first, the version at 10 to 17 and the time at 18 to 36. For example, 0x5062 is stored
    // as 0x62 and then 0x50.
    QByteArray bytes(8, '\xAA');
    bytes.append(static_cast<char>(modelCode & 0xFF));
    bytes.append(static_cast<char>(modelCode >> 8));
    // left() cuts a longer text and leftJustified() pads a shorter one with zero bytes, so each
    // field keeps its fixed width. "ABCDEFGH" fills all eight version bytes and has no zero byte
    // after it.
    bytes.append(version.left(8).leftJustified(8, '\0'));
    bytes.append(time.left(19).leftJustified(19, '\0'));
    return bytes + image;
}

// Tells readRelHeader what to create at the row's path before the call: a file holding the row's
// bytes, a folder, or nothing at all.
enum class Entry { File, Folder, Nothing };

// Returns false if the open fails or the write is short, so a failed setup stops the test instead
// of leaving a partial file to be read.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Registers Entry so that it can be a column type in addColumn<Entry> and QFETCH.
Q_DECLARE_METATYPE(Entry)

class TestFirmwareFile : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row.
    void cleanup();
    void readRelHeader_data();
    void readRelHeader();
    void fileExtension_data();
    void fileExtension();
    void modelIndex_data();
    void modelIndex();
    void fileNameFromPath_data();
    void fileNameFromPath();
    void fileMd5_data();
    void fileMd5();
    void isFile();
    void firmwareFolder();
    void modelTable();

private:
    // Every file the tests write goes under this folder, which is removed together with the test
    // object.
    QTemporaryDir m_dir;
};

void TestFirmwareFile::cleanup()
{
    // Empties the program-wide firmware list, so a modelIndex row does not find the records
    // appended by earlier rows.
    m_vecFirmwareList.clear();
}

void TestFirmwareFile::readRelHeader_data()
{
    QTest::addColumn<QString>("name");   // relative to the test folder
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("modelCode");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("modifyTime");

    // This text is exactly 19 characters long, so it fills the time field with no zero padding.
    const QByteArray time = "2023-05-06 07:08:09";
    QTest::newRow("good") << "update.REL" << Entry::File << RelFile(0x5062, "1.0.0.12", time) << 0
                          << 0x5062 << "1.0.0.12" << QString(time);
    QTest::newRow("lower-case extension") << "update.rel" << Entry::File << RelFile(0x5262, "V2", time) << 0
                                          << 0x5262 << "V2" << QString(time);
    // The explicit length of 7 keeps the zero byte, which a plain literal would end at. The reader
    // stops at that byte, so ".12" is dropped and "1.0" is read.
    QTest::newRow("version cut at its zero byte")
        << "cut.REL" << Entry::File << RelFile(0x5162, QByteArray("1.0\0.12", 7), time) << 0 << 0x5162 << "1.0"
        << QString(time);
    // The version has no zero byte inside its eight bytes, and the reader still stops at the
    // field's end rather than reading on into the time.
    QTest::newRow("eight-byte version, nothing of the time")
        << "full.REL" << Entry::File << RelFile(0x5062, "ABCDEFGH", "T") << 0 << 0x5062 << "ABCDEFGH" << "T";
    // With an empty image the file is exactly 37 bytes, the smallest size that is accepted.
    QTest::newRow("nineteen-byte time") << "time.REL" << Entry::File
                                        << RelFile(0x5062, "1", "0123456789012345678", "") << 0 << 0x5062 << "1"
                                        << "0123456789012345678";
    // A zero model code and all-zero text fields are accepted and give empty strings.
    QTest::newRow("header only, empty texts") << "empty.REL" << Entry::File << RelFile(0x0000, "", "", "") << 0
                                              << 0 << "" << "";
    QTest::newRow("UTF-8 version") << "utf8.REL" << Entry::File << RelFile(0x5062, "\xe7\x89\x88\xe6\x9c\xac", time)
                                   << 0 << 0x5062 << QString::fromUtf8("版本") << QString(time);
    QTest::newRow("large image") << "large.REL" << Entry::File << RelFile(0xFFFF, "9", time, QByteArray(100000, 'x'))
                                 << 0 << 0xFFFF << "9" << QString(time);

    // The extension check accepts "REL" and "rel" but not "Rel", so this valid header gives -1.
    QTest::newRow("mixed-case extension") << "update.Rel" << Entry::File << RelFile(0x5062, "1", time) << -1
                                          << 0 << "" << "";
    // The extension is taken after the last dot of the whole path, "old/update" in this case, so
    // the file is refused even though its header is valid.
    QTest::newRow("dot only in a folder name") << "fw.old/update" << Entry::File << RelFile(0x5062, "1", time)
                                               << -1 << 0 << "" << "";
    // A missing file gives 8002 even when the extension is wrong, so existence is checked before
    // the extension.
    QTest::newRow("missing, wrong extension") << "update.txt" << Entry::Nothing << QByteArray() << 8002 << 0 << ""
                                              << "";
    QTest::newRow("missing") << "missing.REL" << Entry::Nothing << QByteArray() << 8002 << 0 << "" << "";
    // A folder with a .REL name exists but cannot be read as a file, so the result is
    // FileNotReadable.
    QTest::newRow("folder") << "dir.REL" << Entry::Folder << QByteArray() << 8004 << 0 << "" << "";

    // Files that cannot hold a header, or whose header fields are not text.
    QTest::newRow("20 bytes") << "x.REL" << Entry::File << QByteArray(20, '\x01') << -1 << 0 << "" << "";
    // One byte short of the 37-byte header gives -1.
    QTest::newRow("36 bytes") << "short.REL" << Entry::File << RelFile(0x5062, "1", time, "").left(36) << -1 << 0
                              << "" << "";
    QTest::newRow("empty file") << "zero.REL" << Entry::File << QByteArray() << -1 << 0 << "" << "";
    // These version bytes are not valid UTF-8, so the whole header is refused.
    QTest::newRow("version not UTF-8") << "bin.REL" << Entry::File << RelFile(0x5062, "\xff\xfe\x01\x02", time)
                                       << -1 << 0 << "" << "";
    // The file is long enough, but all its bytes are 0xFF, which is not valid text.
    QTest::newRow("erased header") << "erased.REL" << Entry::File << QByteArray(64, '\xff') << -1 << 0 << "" << "";
    // The literal is split because a hex escape is greedy: written together, "\x01" would swallow
    // the digits "05" that follow it.
    QTest::newRow("control character in the time")
        << "ctrl.REL" << Entry::File << RelFile(0x5062, "1", "2023\x01" "05") << -1 << 0 << "" << "";
}

void TestFirmwareFile::readRelHeader()
{
    QFETCH(QString, name);
    QFETCH(Entry, entry);
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, modelCode);
    QFETCH(QString, version);
    QFETCH(QString, modifyTime);

    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(name);
    // Creates the parent folder first, so the "fw.old/update" row has its folder.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (entry == Entry::File)
        QVERIFY(WriteFile(path, bytes));
    else if (entry == Entry::Folder)
        QVERIFY(QDir().mkpath(path));

    // The outputs hold other values first: a refused file leaves them as they were.
    uint16_t code = 0xABCD;
    // The extra key shows that a refused file leaves the map unchanged, not merely that it adds no
    // version key.
    std::map<std::wstring, std::wstring> fields{{L"other", L"kept"}};
    std::wstring time = L"unchanged";
    QCOMPARE(ReadRelHeader(path.toStdWString(), code, fields, time), result);
    // On success, only the "version" key of the map is checked, along with the model code and the
    // time.
    if (result == 0) {
        QCOMPARE(static_cast<int>(code), modelCode);
        QCOMPARE(QString::fromStdWString(fields[L"version"]), version);
        QCOMPARE(QString::fromStdWString(time), modifyTime);
    } else {
        // On a refusal all three outputs keep their starting values: the sentinel code, the map
        // with its single key, and "unchanged".
        QCOMPARE(code, uint16_t{0xABCD});
        QCOMPARE(fields.size(), size_t{1});
        QVERIFY(fields.count(L"version") == 0);
        QCOMPARE(QString::fromStdWString(time), QStringLiteral("unchanged"));
    }
    // Ties the numeric results used in the data rows to the named KzResult codes.
    QCOMPARE(KzResult::FileNotFound, 8002);
    QCOMPARE(KzResult::FileNotReadable, 8004);
}

void TestFirmwareFile::fileExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("file") << "update.REL" << "REL";
    QTest::newRow("last dot") << "a.b.rel" << "rel";
    // FileExtension returns the text after the last dot of the whole path, or the whole path when
    // there is no dot. A trailing dot gives an empty string.
    QTest::newRow("dot in a folder") << "C:/fw.old/update" << "old/update";
    QTest::newRow("no dot") << "update" << "update";
    QTest::newRow("ends in a dot") << "update." << "";
}

void TestFirmwareFile::fileExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(QString::fromStdWString(FileExtension(path.toStdWString())), extension);
}

void TestFirmwareFile::modelIndex_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("index");
    // Model 2 matches "KZ-USMW(Rev.C)" at index 1, the first of two matches. Model 3 matches
    // "KZ-USWD" at index 0. The type comparison is case-sensitive, and models 0, 4 and -1 find
    // nothing.
    const QStringList three = {"KZ-USWD", "KZ-USMW(Rev.C)", "KZ-USMW(Rev.C)"};
    QTest::newRow("first of two matches") << three << 2 << 1;
    QTest::newRow("model 3 at 0") << three << 3 << 0;
    QTest::newRow("model 1 absent") << three << 1 << -1;
    QTest::newRow("empty list") << QStringList() << 1 << -1;
    QTest::newRow("letter case differs") << QStringList{"vU-DO(Ruz.E)"} << 1 << -1;
    QTest::newRow("model 1 after another type") << QStringList{"other", "VU-DO(Ruz.E)"} << 1 << 1;
    QTest::newRow("model 0") << three << 0 << -1;
    QTest::newRow("model 4") << three << 4 << -1;
    QTest::newRow("negative model") << three << -1 << -1;
}

void TestFirmwareFile::modelIndex()
{
    QFETCH(QStringList, types);
    QFETCH(int, model);
    QFETCH(int, index);
    // The rows build on an empty list because cleanup clears it after every row.
    for (const QString& type : types)
        m_vecFirmwareList.append(FirmwareRecord{type, "1.0", "https://example.invalid/f.REL", ""});
    QCOMPARE(ModelIndex(model), index);
}

void TestFirmwareFile::fileNameFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // FileNameFromPath returns the text after the last '/', or the whole text when there is none.
    // A trailing slash gives an empty name, and a backslash is not treated as a separator.
    QTest::newRow("ends in /") << "a/b/" << "";
    QTest::newRow("no /") << "update.REL" << "update.REL";
    QTest::newRow("URL") << "https://host/upload/x/KZ-USWD_V2.REL" << "KZ-USWD_V2.REL";
    QTest::newRow("backslash is no separator") << "C:\\fw\\a.REL" << "C:\\fw\\a.REL";
    QTest::newRow("empty") << "" << "";
}

void TestFirmwareFile::fileNameFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileNameFromPath(path), name);
}

void TestFirmwareFile::fileMd5_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("digest");
    // FileMd5 returns the digest as upper-case hex.
    QTest::newRow("empty") << QByteArray("") << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("abc") << QByteArray("abc") << "900150983CD24FB0D6963F7D28E17F72";
    QTest::newRow("message digest") << QByteArray("message digest") << "F96B697D7CB7938D525A2F31AAF161D0";
}

void TestFirmwareFile::fileMd5()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, digest);
    const QString path = m_dir.filePath("md5.bin");
    QVERIFY(WriteFile(path, bytes));
    QCOMPARE(FileMd5(path), digest);
    // A path that cannot be opened gives an empty QString, not a digest.
    QCOMPARE(FileMd5(m_dir.filePath("no such file")), QString());
}

void TestFirmwareFile::isFile()
{
    const QString file = m_dir.filePath("is-file.REL");
    QVERIFY(WriteFile(file, "x"));
    QVERIFY(IsFile(file));
    // A symbolic link to a file counts as a file. The folder, a missing name and an empty path do
    // not.
    QVERIFY(QFile::link(file, m_dir.filePath("link.REL")));
    QVERIFY(IsFile(m_dir.filePath("link.REL")));
    QVERIFY(!IsFile(m_dir.path()));
    QVERIFY(!IsFile(m_dir.filePath("missing")));
    QVERIFY(!IsFile(QString()));
}

// The folder is made when missing; a name taken by a file is reported, not a crash. This test's
// program sits in a folder of its own, so no other test shares its firmware folder.
void TestFirmwareFile::firmwareFolder()
{
    const QString folder = FirmwareFolderPath();
    // The firmware folder is the fixed subfolder "firmware" beside the executable.
    QCOMPARE(folder, QCoreApplication::applicationDirPath() + "/firmware");
    // Removes both a folder and a plain file of that name that earlier runs may have left behind.
    QDir(folder).removeRecursively();
    QFile::remove(folder);

    // A plain file holding the name makes EnsureFirmwareFolder return false instead of creating
    // the folder.
    QVERIFY(WriteFile(folder, "not a folder"));
    QVERIFY(!EnsureFirmwareFolder());
    QVERIFY(QFile::remove(folder));

    QVERIFY(EnsureFirmwareFolder());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(EnsureFirmwareFolder()); // already there
    QVERIFY(QDir(folder).removeRecursively());
}

void TestFirmwareFile::modelTable()
{
    // A default record holds four empty texts.
    const FirmwareRecord record;
    QVERIFY(record.type.isEmpty() && record.version.isEmpty() && record.url.isEmpty() && record.md5.isEmpty());
    // Both table lookups return a pointer to an entry, and nullptr when no entry matches the
    // number or the controller type.
    QCOMPARE(FirmwareModelByControllerType(0x5162)->number, 2);
    QCOMPARE(QString(FirmwareModelByNumber(3)->temporaryName), QStringLiteral("KZ-USWD-TEMP.REL"));
    QVERIFY(FirmwareModelByNumber(0) == nullptr);
    QVERIFY(FirmwareModelByControllerType(0x1234) == nullptr);
}

// Runs without a GUI application, since no widget is created here.
QTEST_GUILESS_MAIN(TestFirmwareFile)
#include "test_firmware_file.moc"
