// The firmware file list page against a local HTTPS server (KzTlsServer, 127.0.0.1): one row per
// record of the list document, named by index; a row's button downloads (stored only under a safe
// name and only with the published MD5 digest) or deletes the local file; refresh rebuilds the
// rows; replies that are not a good document leave the program-wide list alone.

#include "KzPageTest.h"
#include "KzTlsServer.h"

#include "device_firmwarelst.h"
#include "firmwarelist.h"
#include "firmwarerecord.h"
#include "httpclient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The path on the test server from which the page fetches the list document; serveList binds
// responses to it.
const QByteArray kListPath = "/upload/download/kzsensor.json";

QString Md5(const QByteArray& bytes)
{
    // Gives lower-case hex. The downloadAndDelete test publishes it in upper case, and the
    // download is still accepted there.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QByteArray Firmware(int size, int seed)
{
    // Byte i is (7*i + seed) mod 256, so seed 3 gives 3, 10, 17, and so on. Different seeds give
    // different contents of the same size.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

// One record of the list document; Document gives every record the version "V1".
struct Entry {
    QString type;
    QString url;
    QString md5;
};

// Builds {"result":[{"list":[...]},...]} with one list object per group. The rows test shows that
// the page makes one row per record across all the groups, in order.
QByteArray Document(const QList<QList<Entry>>& groups)
{
    QJsonArray result;
    for (const QList<Entry>& group : groups) {
        QJsonArray list;
        for (const Entry& entry : group)
            list.append(QJsonObject{{"type", entry.type}, {"version", "V1"}, {"url", entry.url}, {"md5", entry.md5}});
        result.append(QJsonObject{{"list", list}});
    }
    return QJsonDocument(QJsonObject{{"result", result}}).toJson(QJsonDocument::Compact);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>" rather than as empty bytes, so it cannot compare equal
    // to expected empty contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate makes sure a shorter rewrite leaves no tail of the old contents.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList FolderEntries()
{
    // Hidden entries are included so that stray dot-files are caught, and the entries are sorted
    // by name so the comparisons are stable.
    return QDir(FirmwareFolderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The rows' buttons of a page, in index order.
QList<QPushButton*> RowButtons(const QWidget* page)
{
    QList<QPushButton*> buttons;
    for (int i = 0;; ++i) {
        // Stops at the first missing index, so a gap in the numbering hides every row after it.
        auto* button = page->findChild<QPushButton*>(QStringLiteral("lblstate_%1").arg(i));
        if (button == nullptr)
            return buttons;
        buttons << button;
    }
}

// True once the page shows `count` rows (their buttons show an event-loop turn after the rows
// are made).
bool ShowsRows(const QWidget* page, int count)
{
    const QList<QPushButton*> buttons = RowButtons(page);
    return buttons.size() == count &&
           std::all_of(buttons.begin(), buttons.end(), [page](const QPushButton* b) { return b->isVisibleTo(page); });
}

QProgressBar* RowBar(const QWidget* page, int index)
{
    return page->findChild<QProgressBar*>(QStringLiteral("psbar_%1").arg(index));
}

// The texts of the card's labels, in creation order (type, file name, type, file name, ...).
QStringList RowTexts(const QWidget* page)
{
    QStringList texts;
    // Only the card's direct-child labels are collected, which gives two labels per row.
    const QWidget* card = page->findChild<QWidget*>(QStringLiteral("widget_show"));
    for (const QLabel* label : card->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}

} // namespace

// One local TLS server serves every test. Each test gets a fresh host window, an empty firmware
// folder, an empty program-wide list and cleared server state.
class TestFirmwareFilesPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void allChildren();
    void rows();
    void downloadAndDelete();
    void downloadRefused_data();
    void downloadRefused();
    void anotherClickAbandonsDownload();
    void refresh();
    void badReplies_data();
    void badReplies();

private:
    Device_Firmwarelst* openPage();
    void serveList(const QByteArray& document, int status = 200);
    void serveFile(const QByteArray& path, const QByteArray& bytes, bool silent = false);

    std::unique_ptr<KzTlsServer> m_server;
    std::unique_ptr<QWidget> m_host;
};

void TestFirmwareFilesPage::initTestCase()
{
    KzPageTest::init();
    // The whole run stops here without TLS support, because every request goes over HTTPS.
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
    m_server = std::make_unique<KzTlsServer>();
    QVERIFY(m_server->start());
}

void TestFirmwareFilesPage::cleanupTestCase()
{
    // Clears the program-wide origin and CA list, so that nothing run later in the process still
    // points at the local server.
    SetFirmwareServerOrigin(QString());
    HttpClient::setCaCertificates({});
}

void TestFirmwareFilesPage::init()
{
    // Points the firmware server origin at the local server and trusts its certificates for this
    // test.
    SetFirmwareServerOrigin(m_server->origin());
    HttpClient::setCaCertificates(KzTlsServer::trustedCertificates());
    m_server->clearResponses();
    m_server->clearRequests();
    // Deletes and recreates the firmware folder, so FolderEntries starts empty in every test.
    QVERIFY(QDir(FirmwareFolderPath()).removeRecursively());
    QVERIFY(EnsureFirmwareFolder());
    m_vecFirmwareList.clear();
    // The host is shown and exposed before any page opens, so the isVisibleTo checks are
    // meaningful.
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 848);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestFirmwareFilesPage::cleanup()
{
    // Destroying the host also destroys the page parented to it.
    m_host.reset();
}

Device_Firmwarelst* TestFirmwareFilesPage::openPage()
{
    // Opening the page starts the list request, and the rows appear only after the reply.
    auto* page = new Device_Firmwarelst(m_host.get());
    page->setGeometry(m_host->rect());
    page->show();
    return page;
}

void TestFirmwareFilesPage::serveList(const QByteArray& document, int status)
{
    KzHttpResponse response;
    response.status = status;
    response.body = document;
    m_server->setResponse(kListPath, response);
}

void TestFirmwareFilesPage::serveFile(const QByteArray& path, const QByteArray& bytes, bool silent)
{
    KzHttpResponse response;
    response.body = bytes;
    response.silent = silent;
    // Sends the body in three pieces 110 ms apart. For example, 90000 bytes go as 30001, 30001 and
    // 29998, so the progress bar sees values between 0 and 100.
    response.pieceSize = bytes.size() / 3 + 1;
    response.pieceIntervalMs = 110;
    m_server->setResponse(path, response);
}

void TestFirmwareFilesPage::allChildren()
{
    QObject root;
    auto* a = new QObject(&root);
    auto* b = new QObject(&root);
    auto* a1 = new QObject(a);
    auto* a2 = new QObject(a);
    auto* b1 = new QObject(b);
    auto* a11 = new QObject(a1);
    // The direct children first, then each child's own list, child after child.
    QCOMPARE(AllChildren(&root), (QList<QObject*>{a, b, a1, a2, a11, b1}));
    // A leaf object and a null pointer both give an empty list.
    QCOMPARE(AllChildren(b1), QList<QObject*>{});
    QCOMPARE(AllChildren(nullptr), QList<QObject*>{});
}

void TestFirmwareFilesPage::rows()
{
    const QString base = m_server->url("/fw/");
    // A file named like the third row's URL segment already sits in the folder, so only that row
    // starts as a delete button.
    QVERIFY(WriteFile(FirmwareFolderPath() + "/abc", "present"));
    serveList(Document({
        {{"KZ-USWD", base + "fw_1.0.REL", "00"}, {"VU-DO(Ruz.E)", base + "ABCD", "00"}},
        {{"KZ-USMW(Rev.C)", base + "abc", "00"}, {"Other", base + "..", "00"}},
    }));
    Device_Firmwarelst* page = openPage();
    QCOMPARE(page->findChild<QLabel*>("label")->text(), QStringLiteral("Firmware File"));
    QTRY_VERIFY(ShowsRows(page, 4));

    // The shown name drops ".REL", so "fw_1.0.REL" appears as "fw_1.0".
    QCOMPARE(RowTexts(page), (QStringList{"KZ-USWD", "fw_1.0", "VU-DO(Ruz.E)", "", "KZ-USMW(Rev.C)", "abc", "Other", ".."}));
    const QList<QPushButton*> buttons = RowButtons(page);
    QStringList styles;
    for (QPushButton* button : buttons) {
        // Maps each stylesheet to "delete" or "download", and keeps any other stylesheet as its
        // raw text so a failure shows it.
        styles << (button->styleSheet() == Device_Firmwarelst::kDeleteStyle ? "delete" : button->styleSheet() == Device_Firmwarelst::kDownloadStyle ? "download" : button->styleSheet());
        QVERIFY(button->isVisibleTo(page));
        QCOMPARE(button->size(), QSize(45, 24));
    }
    // Only the row whose file lies in the firmware folder offers to delete it.
    QCOMPARE(styles, (QStringList{"download", "download", "delete", "download"}));
    for (int i = 0; i < 4; ++i) {
        QProgressBar* bar = RowBar(page, i);
        QVERIFY(bar != nullptr);
        QVERIFY(!bar->isVisibleTo(page));
        QCOMPARE(bar->size(), QSize(100, 20));
    }
    // The program-wide list holds all four records from both groups.
    QCOMPARE(m_vecFirmwareList.size(), 4);

    // Saves a screenshot only when KZ_PAGE_SHOTS names a folder, closing any toasts first.
    if (!qEnvironmentVariableIsEmpty("KZ_PAGE_SHOTS")) {
        KzPageTest::closeToasts(m_host.get());
        QVERIFY(m_host->grab().save(qEnvironmentVariable("KZ_PAGE_SHOTS") + "/device_firmwarelst.png"));
    }
}

void TestFirmwareFilesPage::downloadAndDelete()
{
    const QByteArray firmware = Firmware(90000, 3);
    // The first row's digest "00" matches nothing. The second row's digest is given in upper case,
    // and its download is still accepted.
    serveList(Document({{{"KZ-USWD", m_server->url("/fw/one.REL"), "00"},
                         {"KZ-USWD", m_server->url("/fw/KZ-USWD_V1.02.A1.REL"), Md5(firmware).toUpper()}}}));
    serveFile("/fw/KZ-USWD_V1.02.A1.REL", firmware);
    Device_Firmwarelst* page = openPage();
    QTRY_VERIFY(ShowsRows(page, 2));
    QPushButton* button = RowButtons(page).at(1);
    QProgressBar* bar = RowBar(page, 1);

    // Busy: the bar in place of the button, rising to 100.
    QList<int> values;
    connect(bar, &QProgressBar::valueChanged, this, [&values](int value) { values << value; });
    // Clicking swaps the button for the bar at once, before any data arrives.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isVisibleTo(page));
    QVERIFY(bar->isVisibleTo(page));
    // Waits up to 10 s for the delete style, which marks a completed and verified download.
    QTRY_COMPARE_WITH_TIMEOUT(button->styleSheet(), Device_Firmwarelst::kDeleteStyle, 10000);
    QVERIFY(button->isVisibleTo(page));
    QVERIFY(!bar->isVisibleTo(page));
    QVERIFY(!values.isEmpty());
    QCOMPARE(values.last(), 100);
    QCOMPARE(ReadFile(FirmwareFolderPath() + "/KZ-USWD_V1.02.A1.REL").toHex(), firmware.toHex());
    // Only the downloaded file is left in the folder, with no temporary file beside it.
    QCOMPARE(FolderEntries(), QStringList{"KZ-USWD_V1.02.A1.REL"});
    // The other row was not touched.
    QCOMPARE(RowButtons(page).at(0)->styleSheet(), Device_Firmwarelst::kDownloadStyle);

    // Delete: the file goes, the row offers the download again; nothing is asked.
    QTest::mouseClick(button, Qt::LeftButton);
    // The delete is carried out at once, with no request and no confirmation.
    QCOMPARE(button->styleSheet(), Device_Firmwarelst::kDownloadStyle);
    QVERIFY(button->isVisibleTo(page));
    QVERIFY(!bar->isVisibleTo(page));
    QVERIFY(FolderEntries().isEmpty());
    // The delete does not fetch the file again, so the download made the only request.
    QCOMPARE(m_server->requestCount("/fw/KZ-USWD_V1.02.A1.REL"), 1);
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
}

void TestFirmwareFilesPage::downloadRefused_data()
{
    QTest::addColumn<QString>("segment");  // last segment of the url under https://127.0.0.1:<port>/fw/
    QTest::addColumn<bool>("http");        // the url is plain http
    QTest::addColumn<bool>("tampered");    // the server sends other bytes than the published ones
    QTest::addColumn<bool>("fetched");

    // fetched is true only when the file was requested. Unsafe segments and plain http are refused
    // before any request is made, while a mismatch or a 404 is refused after the fetch.
    QTest::newRow("MD5 mismatch") << "fw.REL" << false << true << true;
    QTest::newRow("not on the server (404)") << "missing.REL" << false << false << true;
    QTest::newRow("segment dot dot") << ".." << false << false << false;
    QTest::newRow("segment with backslashes") << "..\\..\\evil.REL" << false << false << false;
    QTest::newRow("segment names the cache") << "kzsensor.json" << false << false << false;
    QTest::newRow("segment names the temporary file") << "FIRMWARE-LIST-TEMP.REL" << false << false << false;
    QTest::newRow("plain http") << "fw.REL" << true << false << false;
}

void TestFirmwareFilesPage::downloadRefused()
{
    QFETCH(QString, segment);
    QFETCH(bool, http);
    QFETCH(bool, tampered);
    QFETCH(bool, fetched);

    const QByteArray firmware = Firmware(5000, 9);
    QString url = m_server->url("/fw/") + segment;
    if (http)
        url.replace("https://", "http://");
    // Publishes the digest of the original bytes. A tampered copy flips bit 0x40 of byte 10, so
    // its digest differs.
    serveList(Document({{{"KZ-USWD", url, Md5(firmware)}}}));
    QByteArray served = firmware;
    if (tampered)
        served[10] = static_cast<char>(served[10] ^ 0x40);
    // Every name a refused row might resolve to is served, so only the request count shows whether
    // a fetch was made.
    for (const QByteArray& path : {QByteArray("/fw/fw.REL"), QByteArray("/fw/kzsensor.json"), QByteArray("/fw/FIRMWARE-LIST-TEMP.REL")})
        serveFile(path, served);

    Device_Firmwarelst* page = openPage();
    QTRY_VERIFY(ShowsRows(page, 1));
    QPushButton* button = RowButtons(page).first();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(button->isVisibleTo(page), 10000);
    QVERIFY(!RowBar(page, 0)->isVisibleTo(page));
    QCOMPARE(button->styleSheet(), Device_Firmwarelst::kDownloadStyle);
    // The list request is always the first request, so more than one request means the file was
    // fetched.
    QCOMPARE(m_server->requests().size() > 1, fetched);
    QVERIFY(FolderEntries().isEmpty());
    // Checks that no file escaped the firmware folder through a relative segment.
    QVERIFY(!QFileInfo::exists(FirmwareFolderPath() + "/../evil.REL"));
}

void TestFirmwareFilesPage::anotherClickAbandonsDownload()
{
    const QByteArray firmware = Firmware(3000, 5);
    serveList(Document({{{"KZ-USWD", m_server->url("/fw/slow.REL"), Md5(firmware)},
                         {"KZ-USWD", m_server->url("/fw/quick.REL"), Md5(firmware)}}}));
    serveFile("/fw/slow.REL", firmware, true); // never answered
    serveFile("/fw/quick.REL", firmware);
    Device_Firmwarelst* page = openPage();
    QTRY_VERIFY(ShowsRows(page, 2));
    const QList<QPushButton*> buttons = RowButtons(page);

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Waits until the slow request has arrived, so the first download is known to be in flight.
    QTRY_COMPARE(m_server->requestCount("/fw/slow.REL"), 1);
    QVERIFY(RowBar(page, 0)->isVisibleTo(page));

    // The second click puts the first row back and fetches the second row's file alone.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    // The first row is put back at once by the second click, without waiting for its request.
    QVERIFY(buttons[0]->isVisibleTo(page));
    QVERIFY(!RowBar(page, 0)->isVisibleTo(page));
    QCOMPARE(buttons[0]->styleSheet(), Device_Firmwarelst::kDownloadStyle);
    QTRY_COMPARE_WITH_TIMEOUT(buttons[1]->styleSheet(), Device_Firmwarelst::kDeleteStyle, 10000);
    QCOMPARE(buttons[0]->styleSheet(), Device_Firmwarelst::kDownloadStyle);
    // Only the second row's file is stored; nothing from the abandoned download remains.
    QCOMPARE(FolderEntries(), QStringList{"quick.REL"});
}

void TestFirmwareFilesPage::refresh()
{
    const QString base = m_server->url("/fw/");
    serveList(Document({{{"A", base + "a.REL", "00"}, {"B", base + "b.REL", "00"}}}));
    Device_Firmwarelst* page = openPage();
    QTRY_VERIFY(ShowsRows(page, 2));

    // The card empties at once; the rows come back with the reply, now three.
    KzHttpResponse slow;
    slow.body = Document({{{"A", base + "a.REL", "00"}, {"B", base + "b.REL", "00"}}, {{"C", base + "c.REL", "00"}}});
    // A single piece after 200 ms, so the page's state between the click and the reply can be
    // checked.
    slow.pieceSize = slow.body.size();
    slow.pieceIntervalMs = 200;
    m_server->setResponse(kListPath, slow);
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    // Right after the click, the rows, their bars and the card's layout are all gone.
    QVERIFY(RowButtons(page).isEmpty());
    QVERIFY(page->findChildren<QProgressBar*>().isEmpty());
    QVERIFY(page->findChild<QWidget*>("widget_show")->layout() == nullptr);
    QTRY_VERIFY(ShowsRows(page, 3));
    QCOMPARE(RowTexts(page), (QStringList{"A", "a", "B", "b", "C", "c"}));
    // One request came when the page opened and one from the refresh.
    QCOMPARE(m_server->requestCount(kListPath), 2);

    // The return button closes the page.
    QPointer<QWidget> watch = page;
    QTest::mouseClick(page->findChild<QPushButton*>("pbt_return"), Qt::LeftButton);
    // The close may be deferred, so the test waits until the QPointer is cleared by the page's
    // deletion.
    QTRY_VERIFY(watch == nullptr);
}

void TestFirmwareFilesPage::badReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("emptied"); // the program-wide list is emptied (else kept)

    // A 404 and a valid document without "result" empty the list, while bodies that fail to parse
    // keep it.
    QTest::newRow("404 with a body") << 404 << QByteArray("not here") << true;
    QTest::newRow("valid document without result") << 200 << QByteArray(R"j({"code":1})j") << true;
    QTest::newRow("not JSON") << 200 << QByteArray("<html></html>") << false;
    QTest::newRow("field of the wrong type") << 200 << QByteArray(R"j({"result":[{"list":[{"type":1}]}]})j") << false;
    QTest::newRow("empty body") << 200 << QByteArray() << false;
}

void TestFirmwareFilesPage::badReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, emptied);

    FirmwareRecord held;
    held.type = "KZ-USWD";
    held.url = "https://h/held.REL";
    // A one-record list is set before the page opens, to show whether the reply cleared it.
    m_vecFirmwareList = {held};
    serveList(body, status);
    Device_Firmwarelst* page = openPage();
    QTRY_COMPARE(m_server->requestCount(kListPath), 1);
    if (emptied) {
        QTRY_VERIFY(m_vecFirmwareList.isEmpty());
    } else {
        // Nothing signals that the reply was handled, so the test waits briefly before checking
        // that the list was kept.
        QTest::qWait(150);
        QCOMPARE(m_vecFirmwareList.size(), 1);
    }
    // No rows either way: the page does not show the list it found.
    QVERIFY(RowButtons(page).isEmpty());
}

// A full application is needed here, because the page is made of widgets.
QTEST_MAIN(TestFirmwareFilesPage)
#include "test_firmware_files_page.moc"
