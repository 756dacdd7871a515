// The cloud firmware page against a local HTTPS server (KzTlsServer, 127.0.0.1) and the simulated
// station (TCP, 127.0.0.1): the sensor's firmware in the top block, the firmware list document
// fetched, read and cached (and what a bad reply must leave alone), downloads stored only under a
// safe name and only when their MD5 digest is the published one, and updates that send only a
// checked file to the station.

#include "KzPageTest.h"
#include "KzStationSensor.h"
#include "KzTlsServer.h"

#include "KzSensor.h"
#include "KzStation.h"
#include "device_firmware.h"
#include "device_firmwarelst.h"
#include "firmwarelist.h"
#include "firmwarerecord.h"
#include "globals.h"
#include "httpclient.h"
#include "loadingdialog.h"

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
#include <QSignalSpy>
#include <QTest>
#include <QToolBox>

#include <memory>
#include <vector>

namespace {

// Given to the station as its controller type, so sensors built by NewStationSensor report it;
// RelFile writes it into the header of the files that should match.
constexpr uint16_t kControllerType = 0x5262; // model 3, "KZ-USWD"
// The version and time that the station's (0xA2, 4) handler returns and that showsSensorFirmware
// expects in the labels.
const QByteArray kDeviceVersion = "V1.00.A1";
const QByteArray kDeviceTime = "2023-01-02 03:04:05";
// Path of the list document on the test server; each page built asks for it with a POST.
const QByteArray kListPath = "/upload/download/kzsensor.json";
// The name under which the tests serve and store the firmware file; the page shows it without
// ".REL".
const QString kUswdName = "KZ-USWD_V1.02.A1.REL";

// A .REL file: 8 filler bytes, the model code (little-endian), version (8 bytes), modify time
// (19 bytes), then `imageSize` image bytes.
QByteArray RelFile(uint16_t modelCode, const QByteArray& version, int imageSize = 2000)
{
    // Header offsets: filler 0 to 7, model code 8 and 9, version 10 to 17, time 18 to 36, image
    // from 37. An imageSize of 2000 thus gives a 2037-byte file.
    QByteArray bytes(8, '\x11');
    bytes.append(static_cast<char>(modelCode & 0xFF));
    bytes.append(static_cast<char>(modelCode >> 8));
    // left(8) followed by leftJustified pads with NUL bytes, so a version of any length fills
    // exactly 8 bytes.
    bytes.append(version.left(8).leftJustified(8, '\0'));
    bytes.append(QByteArray("2024-05-06 07:08:09").leftJustified(19, '\0'));
    for (int i = 0; i < imageSize; ++i)
        bytes.append(static_cast<char>(i * 13));
    return bytes;
}

QString Md5(const QByteArray& bytes)
{
    // Lower-case hex. update passes the digest upper-cased and still expects success, so the page
    // compares digests without regard to case.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// One record of the list document. Tests put "00" as md5 where no download or update is checked.
struct Entry {
    QString type;
    QString version;
    QString url;
    QString md5;
};

// A list document with one group per element of `groups`.
QByteArray Document(const QList<QList<Entry>>& groups)
{
    // Builds {"result":[{"list":[{type,version,url,md5},...]},...]}. The records of all groups end
    // up in m_vecFirmwareList in document order, as listFetchedAndCached checks.
    QJsonArray result;
    for (const QList<Entry>& group : groups) {
        QJsonArray list;
        for (const Entry& entry : group)
            list.append(QJsonObject{{"type", entry.type}, {"version", entry.version}, {"url", entry.url}, {"md5", entry.md5}});
        result.append(QJsonObject{{"list", list}});
    }
    return QJsonDocument(QJsonObject{{"result", result}}).toJson(QJsonDocument::Compact);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>", which no expected content equals, so a comparison with
    // an empty expectation fails instead of passing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and the whole array was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString Flatten(const QVector<FirmwareRecord>& records)
{
    QStringList texts;
    for (const FirmwareRecord& record : records)
        texts << record.type + "|" + record.version;
    // Each record becomes "type|version", joined with ";", so a whole list compares as one string,
    // for example "KZ-USWD|V1.02.A1;OTHER|V9".
    return texts.join(';');
}

// Everything in the firmware folder, sorted.
QStringList FolderEntries()
{
    // Hidden entries are listed too, so a leftover dot file or partial download also shows in the
    // comparisons.
    return QDir(FirmwareFolderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

template <typename T = QWidget>
T* Child(const QObject* root, const char* name)
{
    // Finds a descendant at any depth by object name, or returns null when none matches.
    return root->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// The HTTPS server and the station are made once in initTestCase and shared by all tests. init
// therefore clears their responses, requests, refusals and files, and builds a fresh host widget
// and firmware folder.
class TestCloudFirmwarePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void withoutSensor();
    void showsSensorFirmware();
    void listFetchedAndCached();
    void listReply_data();
    void listReply();
    void cacheRead_data();
    void cacheRead();
    void download();
    void downloadRefused_data();
    void downloadRefused();
    void downloadFolderCannotBeMade();
    void update();
    void updateRefused_data();
    void updateRefused();
    void updateFails();
    void opensFileList();

private:
    // The page is a child of the host, so m_host.reset() in cleanup deletes any page a test left
    // open.
    Device_Firmware* openPage();
    // Serves `document` as the list reply and `file` at /fw/<name>.
    void serve(const QByteArray& document);
    void serveFile(const QString& name, const QByteArray& bytes);
    // Waits until the server has taken the list request of a freshly opened page (or failed its
    // handshake), then 150 ms more, in which the page normally handles the reply. A busy machine
    // may handle it later: the checks that follow then see the page before the reply, which can
    // hide a fault in that run but never fails a right one.
    void waitForListReply(const KzTlsServer& server);
    size_t fileRequests() const;
    std::vector<uint8_t> sentFirmware() const;
    void click(QWidget* button);

    std::unique_ptr<KzStation> m_station;
    std::unique_ptr<KzTlsServer> m_server;
    std::unique_ptr<QWidget> m_host;
};

void TestCloudFirmwarePage::initTestCase()
{
    KzPageTest::init();
    // Without a TLS backend the server could not start encryption and the page's client could not
    // connect.
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
    m_server = std::make_unique<KzTlsServer>();
    QVERIFY(m_server->start());
    KzStationConfig config;
    config.state.controllerType = kControllerType;
    m_station = std::make_unique<KzStation>(config);
    m_station->Start();
    // Firmware information (162,4): 4-byte code, 8-byte version, 19-byte modify time.
    m_station->SetHandler(0xA2, 4, [](KzStationContext&) {
        std::vector<uint8_t> data(31, 0);
        const QByteArray code = "F001";
        std::copy(code.begin(), code.end(), data.begin());
        std::copy(kDeviceVersion.begin(), kDeviceVersion.end(), data.begin() + 4);
        std::copy(kDeviceTime.begin(), kDeviceTime.end(), data.begin() + 12);
        return KzStationAnswer::Reply(data);
    });
}

void TestCloudFirmwarePage::cleanupTestCase()
{
    // Clears what init sets, so nothing that runs afterwards inherits the test server's origin or
    // trust.
    SetFirmwareServerOrigin(QString());
    HttpClient::setCaCertificates({});
}

void TestCloudFirmwarePage::init()
{
    SetFirmwareServerOrigin(m_server->origin());
    // The page's client trusts only the test's own certificate, which is why listReply's untrusted
    // server fails its handshake.
    HttpClient::setCaCertificates(KzTlsServer::trustedCertificates());
    m_server->clearResponses();
    m_server->clearRequests();
    // A regular file left at the folder's path is removed first so that the folder can be made
    // again.
    QFile::remove(FirmwareFolderPath()); // a file left in the folder's place
    QVERIFY(QDir(FirmwareFolderPath()).removeRecursively());
    QVERIFY(EnsureFirmwareFolder());
    // m_vecFirmwareList is global and outlives pages, so each test starts from an empty list.
    m_vecFirmwareList.clear();
    ClearConnectedSensor();
    m_station->ClearFaults();
    // Without this, files the station received in an earlier test would show up in sentFirmware.
    m_station->ModifyState([](KzStationState& state) { state.files.clear(); });
    m_station->ClearRequests();
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 848);
    m_host->show();
    // Pages are shown in an exposed window so that visibility checks and clicks behave as on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestCloudFirmwarePage::cleanup()
{
    m_host.reset();
    ClearConnectedSensor();
}

Device_Firmware* TestCloudFirmwarePage::openPage()
{
    auto* page = new Device_Firmware(m_host.get());
    page->setGeometry(m_host->rect());
    page->show();
    return page;
}

void TestCloudFirmwarePage::serve(const QByteArray& document)
{
    KzHttpResponse response;
    response.body = document;
    m_server->setResponse(kListPath, response);
}

void TestCloudFirmwarePage::serveFile(const QString& name, const QByteArray& bytes)
{
    KzHttpResponse response;
    response.body = bytes;
    // The body goes out in three pieces, 120 ms apart. For example, 60037 bytes give a pieceSize
    // of 20013 and are sent as 20013, 20013 and 20011 bytes, so the progress bar moves in steps.
    response.pieceSize = bytes.size() / 3 + 1;
    response.pieceIntervalMs = 120;
    m_server->setResponse("/fw/" + name.toUtf8(), response);
}

void TestCloudFirmwarePage::waitForListReply(const KzTlsServer& server)
{
    // A refused certificate never reaches the request stage, so a failed handshake also counts as
    // the request having been taken.
    QTRY_VERIFY(server.requestCount(kListPath) + server.handshakeFailures() >= 1);
    // The reply travels through the event loop once more (no event tells the test when).
    QTest::qWait(150);
}

size_t TestCloudFirmwarePage::fileRequests() const
{
    size_t count = 0;
    for (const KzStationRequest& request : m_station->Requests())
        count += request.protocol == 6 && request.group == 0xA1 ? 1 : 0;
    return count;
}

std::vector<uint8_t> TestCloudFirmwarePage::sentFirmware() const
{
    const KzStationState state = m_station->State();
    const auto it = state.files.find("F001");
    // The station keeps received files by code, and "F001" is the code its (0xA2, 4) handler
    // reports.
    return it != state.files.end() ? it->second : std::vector<uint8_t>();
}

// Clicks a button of the page, the toasts of earlier steps closed first (they take the input).
void TestCloudFirmwarePage::click(QWidget* button)
{
    KzPageTest::closeToasts(m_host.get());
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestCloudFirmwarePage::withoutSensor()
{
    Device_Firmware* page = openPage();
    // With no connected sensor the page says so as soon as it opens, and the labels keep
    // "Unknown".
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device not connected"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_controltype")->text(), QStringLiteral("Controller:Unknown"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_version")->text(), QStringLiteral("Version:Unknown"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_modifytime")->text(), QStringLiteral("Modify time:Unknown"));
    QCOMPARE(Child<QLabel>(page, "label")->text(), QStringLiteral("Firmware Maintenance"));
    QCOMPARE(Child<QToolBox>(page, "toolBox")->currentIndex(), 2);
    QCOMPARE(Child<QToolBox>(page, "toolBox")->itemText(0), QStringLiteral("VU-DO(Ruz.E)"));

    // Without a sensor the check button only shows a toast and sends nothing to the station.
    click(Child(page, "pushButton_7"));
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device not connected"));
    QCOMPARE(m_station->RequestCount(), size_t{0});

    // The return button closes (and deletes) the page.
    KzPageTest::closeToasts(m_host.get());
    QPointer<QWidget> watch = page;
    click(Child(page, "pbt_return"));
    // The page's deletion is deferred, so the test polls until the QPointer clears.
    QTRY_VERIFY(watch == nullptr);
}

void TestCloudFirmwarePage::showsSensorFirmware()
{
    // The sensor is connected before the page is built, so the page reads the firmware information
    // as it opens.
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmware* page = openPage();
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device check firmware ok"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_controltype")->text(), QStringLiteral("Controller:KZ-USWD"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_version")->text(), QStringLiteral("Version:V1.00.A1"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_modifytime")->text(), QStringLiteral("Modify time:2023-01-02 03:04:05"));

    // "Check" asks again; a refusal shows "Unknown" for the version and the time.
    m_station->AddFault(KzStationFault::Refuse(30).On(0xA2, 4));
    click(Child(page, "pushButton_7"));
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device check firmware error"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_controltype")->text(), QStringLiteral("Controller:KZ-USWD"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_version")->text(), QStringLiteral("Version:Unknown"));
    QCOMPARE(Child<QLabel>(page, "lbl_cur_modifytime")->text(), QStringLiteral("Modify time:Unknown"));
}

void TestCloudFirmwarePage::listFetchedAndCached()
{
    // The record urls point at /fw/ on the test server. No file is fetched here; only the names
    // the page derives from the urls are checked.
    const QString base = m_server->url("/fw/");
    const QByteArray document = Document({
        {{"VU-DO(Ruz.E)", "V1.01.E1", base + "ABCD", "00"}, {"KZ-USMW(Rev.C)", "V2.00.C1", base + "abc", "00"}},
        {{"KZ-USWD", "V1.02.A1", base + kUswdName, "00"}, {"OTHER", "V9", base + "other.REL", "00"}},
    });
    serve(document);
    Device_Firmware* page = openPage();
    QTRY_COMPARE(Child<QLabel>(page, "lbl_uswd_clound_version")->text(), QStringLiteral("V1.02.A1"));

    // All four records, OTHER included, are kept in document order with the groups flattened.
    QCOMPARE(Flatten(m_vecFirmwareList), QStringLiteral("VU-DO(Ruz.E)|V1.01.E1;KZ-USMW(Rev.C)|V2.00.C1;KZ-USWD|V1.02.A1;OTHER|V9"));
    // The shown name is the url's last segment without ".REL".
    QCOMPARE(Child<QLabel>(page, "lbl_uswd_clound_filename")->text(), QStringLiteral("KZ-USWD_V1.02.A1"));
    QCOMPARE(Child<QLabel>(page, "lbl_mw_clound_filename")->text(), QString()); // exactly 4 characters
    QCOMPARE(Child<QLabel>(page, "lbl_usmw_clound_filename")->text(), QStringLiteral("abc"));
    QCOMPARE(Child<QLabel>(page, "lbl_mw_clound_version")->text(), QStringLiteral("V1.01.E1"));
    // Nothing is stored yet, so each of the three model buttons offers a download and each bar
    // stays hidden.
    for (const char* name : {"pbtn_mw", "pbtn_usmw", "pbtn_uswd"})
        QCOMPARE(Child<QPushButton>(page, name)->text(), QStringLiteral("Download"));
    for (const char* name : {"pBar_mw", "pBar_usmw", "pBar_uswd"})
        QVERIFY(!Child(page, name)->isVisibleTo(page));

    // The reply is kept, byte for byte, as the cache.
    QCOMPARE(ReadFile(FirmwareCachePath()).toHex(), document.toHex());
    // The first recorded request is the list request, since nothing else has been asked for yet.
    const KzHttpRequest request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json;charset=utf-8"));
}

void TestCloudFirmwarePage::listReply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("untrustedServer");
    QTest::addColumn<QString>("list");   // "A" (the cached list, kept), "B" (the reply's), "" (emptied)
    QTest::addColumn<bool>("cacheIsReply");

    // Reply document B. The cache written before the page opens holds document A, with version
    // V1.00.A1.
    const QByteArray b = Document({{{"KZ-USWD", "V2.00.A1", "https://h/b.REL", "00"}}});
    QTest::newRow("good document") << 200 << b << false << "B" << true;
    // A valid but empty reply replaces the cache and empties the list.
    QTest::newRow("empty result") << 200 << QByteArray(R"j({"result":[]})j") << false << "" << true;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>502 Bad Gateway</html>") << false << "A" << false;
    QTest::newRow("field of the wrong type")
        << 200 << QByteArray(R"j({"result":[{"list":[{"type":"KZ-USWD","version":2}]}]})j") << false << "A" << false;
    // A 404 empties the list but leaves the cache as it was, even though its body is a valid
    // document.
    QTest::newRow("404 with a body") << 404 << b << false << "" << false;
    // An empty 200 reply keeps both the cached list and the cache file.
    QTest::newRow("200 without body") << 200 << QByteArray() << false << "A" << false;
    // The untrusted server fails the handshake, so no reply arrives and both list and cache stay
    // A.
    QTest::newRow("server certificate not trusted") << 200 << b << true << "A" << false;
}

void TestCloudFirmwarePage::listReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, untrustedServer);
    QFETCH(QString, list);
    QFETCH(bool, cacheIsReply);

    const QByteArray a = Document({{{"KZ-USWD", "V1.00.A1", "https://h/a.REL", "00"}}});
    QVERIFY(WriteFile(FirmwareCachePath(), a));
    // Built whether or not the row uses it; it only listens once started, and goes away at the end
    // of the test function.
    KzTlsServer untrusted(KzTlsServer::Untrusted);
    KzTlsServer* server = m_server.get();
    if (untrustedServer) {
        QVERIFY(untrusted.start());
        server = &untrusted;
        // Points the page at the untrusted server; init restores the trusted origin for the next
        // row.
        SetFirmwareServerOrigin(untrusted.origin());
    }
    KzHttpResponse response;
    response.status = status;
    response.body = body;
    server->setResponse(kListPath, response);

    Device_Firmware* page = openPage();
    // The cache filled the list and the model pages when the page was built.
    QCOMPARE(Child<QLabel>(page, "lbl_uswd_clound_version")->text(), QStringLiteral("V1.00.A1"));
    QTRY_VERIFY(server->requestCount(kListPath) + server->handshakeFailures() >= 1);
    // Lists B and empty come with a visible change to wait for. List A shows none, so the test
    // waits for the request and then a grace period.
    if (list == "B")
        QTRY_COMPARE(Flatten(m_vecFirmwareList), QStringLiteral("KZ-USWD|V2.00.A1"));
    else if (list.isEmpty())
        QTRY_VERIFY(m_vecFirmwareList.isEmpty());
    else
        waitForListReply(*server);
    QCOMPARE(Flatten(m_vecFirmwareList), list == "A" ? QStringLiteral("KZ-USWD|V1.00.A1")
                                         : list == "B" ? QStringLiteral("KZ-USWD|V2.00.A1")
                                                       : QString());
    // The cache file is polled, so a reply that rewrites it slightly later still counts.
    QTRY_COMPARE(ReadFile(FirmwareCachePath()).toHex(), (cacheIsReply ? body : a).toHex());
    // No message for any of them.
    KzPageTest::closeToasts(m_host.get());
    // closeToasts clears the toast shown on opening without a sensor. The short wait then lets any
    // toast raised by the reply appear before the check.
    QTest::qWait(20);
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
}

void TestCloudFirmwarePage::cacheRead_data()
{
    QTest::addColumn<QByteArray>("cache"); // empty: no cache file
    QTest::addColumn<QString>("list");     // the list after building the page (it held "KZ-USWD|V0")

    // Only a parseable document with records replaces the held list; anything else keeps it, an
    // empty result included.
    QTest::newRow("records replace the list")
        << Document({{{"KZ-USMW(Rev.C)", "V3", "https://h/c.REL", "00"}}, {{"KZ-USWD", "V4", "https://h/d.REL", "00"}}})
        << "KZ-USMW(Rev.C)|V3;KZ-USWD|V4";
    QTest::newRow("empty result keeps it") << QByteArray(R"j({"result":[]})j") << "KZ-USWD|V0";
    QTest::newRow("no result keeps it") << QByteArray(R"j({"other":[]})j") << "KZ-USWD|V0";
    QTest::newRow("not JSON keeps it") << QByteArray("garbage") << "KZ-USWD|V0";
    QTest::newRow("wrong type keeps it") << QByteArray(R"j({"result":[{"list":[{"url":7}]}]})j") << "KZ-USWD|V0";
    QTest::newRow("no cache keeps it") << QByteArray() << "KZ-USWD|V0";
}

void TestCloudFirmwarePage::cacheRead()
{
    QFETCH(QByteArray, cache);
    QFETCH(QString, list);
    // A list held from before the page exists, so the test can see whether reading the cache
    // replaces or keeps it.
    FirmwareRecord held;
    held.type = "KZ-USWD";
    held.version = "V0";
    m_vecFirmwareList = {held};
    if (!cache.isEmpty())
        QVERIFY(WriteFile(FirmwareCachePath(), cache));
    // An empty 200 reply is one that listReply shows leaves list and cache alone, so after the
    // wait the list still comes from the cache.
    serve(QByteArray()); // the server answers with nothing: only the cache counts

    openPage();
    // Checked right after construction, because the cache is read while the page is built.
    QCOMPARE(Flatten(m_vecFirmwareList), list);
    waitForListReply(*m_server);
    QCOMPARE(Flatten(m_vecFirmwareList), list);
    // A cache the page only read is never rewritten.
    if (!cache.isEmpty())
        QCOMPARE(ReadFile(FirmwareCachePath()).toHex(), cache.toHex());
}

void TestCloudFirmwarePage::download()
{
    // 60000 image bytes make the transfer long enough to pass through several progress values.
    const QByteArray firmware = RelFile(kControllerType, "V1.02.A1", 60000);
    serve(Document({{{"KZ-USWD", "V1.02.A1", m_server->url("/fw/" + kUswdName.toUtf8()), Md5(firmware)}}}));
    serveFile(kUswdName, firmware);
    Device_Firmware* page = openPage();
    auto* button = Child<QPushButton>(page, "pbtn_uswd");
    auto* bar = Child<QProgressBar>(page, "pBar_uswd");
    QTRY_COMPARE(Child<QLabel>(page, "lbl_uswd_clound_version")->text(), QStringLiteral("V1.02.A1"));
    QSignalSpy progress(bar, &QProgressBar::valueChanged);

    click(button);
    // The bar shows as soon as the download starts, before any piece arrives.
    QVERIFY(bar->isVisibleTo(page));
    // The button turns to Update once the file is stored and its digest matches; 10 s leaves ample
    // time for three pieces 120 ms apart.
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Update"), 10000);
    QVERIFY(!bar->isVisibleTo(page));
    QCOMPARE(ReadFile(FirmwareFolderPath() + "/" + kUswdName).toHex(), firmware.toHex());
    // Only the stored file and the cache remain; no partial download or other file is left.
    QCOMPARE(FolderEntries(), (QStringList{kUswdName, "kzsensor.json"}));
    QCOMPARE(m_server->requestCount("/fw/" + kUswdName.toUtf8()), 1);
    QCOMPARE(m_server->requests().last().method, QByteArray("GET"));

    // The bar rose to 100 and never went back.
    QVERIFY(!progress.isEmpty());
    // valueChanged fires only on changes, so the values must never decrease and must end at 100.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i - 1].at(0).toInt() <= progress[i].at(0).toInt());
    QCOMPARE(progress.last().at(0).toInt(), 100);
}

void TestCloudFirmwarePage::downloadRefused_data()
{
    QTest::addColumn<QString>("url");   // "{base}" stands for https://127.0.0.1:<port>/fw/
    QTest::addColumn<bool>("tampered"); // the server sends other bytes than the published ones
    QTest::addColumn<QString>("toast"); // empty: none
    QTest::addColumn<bool>("fetched");  // the server was asked for the file
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<bool>("cut");      // the server announces more than it sends, then closes

    QTest::newRow("MD5 mismatch") << "{base}" + kUswdName << true << "Device check firmware file error" << true << false
                                  << false;
    // A 404 ends the download without a toast: the bar is hidden and nothing is stored.
    QTest::newRow("not on the server (404)") << "{base}missing.REL" << false << "" << true << false << false;
    // A transfer cut short is a failed one: its partial file goes, whatever its digest.
    QTest::newRow("body cut short") << "{base}" + kUswdName << false << "" << true << false << true;
    // Urls whose last segment is unsafe, or names a file the page uses itself, are refused before
    // any request, with the not-found toast.
    QTest::newRow("segment dot dot") << "{base}.." << false << "The firmware file was not found" << false << false << false;
    QTest::newRow("segment with backslashes") << "{base}..\\..\\evil.REL" << false << "The firmware file was not found" << false
                                              << false << false;
    QTest::newRow("segment names the cache") << "{base}kzsensor.json" << false << "The firmware file was not found" << false
                                             << false << false;
    QTest::newRow("segment names a temporary file") << "{base}RA-DO-TEMP.REL" << false << "The firmware file was not found"
                                                    << false << false << false;
    QTest::newRow("ends in a slash") << "{base}" << false << "The firmware file was not found" << false << false << false;
    // A plain http url is refused before any connection, so port 1 is never contacted.
    QTest::newRow("plain http") << "http://127.0.0.1:1/fw/" + kUswdName << false << "The firmware file was not found" << false
                                << false << false;
    // Without a KZ-USWD record the click is refused, and this is the only row where the bar is
    // left visible.
    QTest::newRow("no record of the model") << "" << false << "The firmware file was not found" << false << true << false;
}

void TestCloudFirmwarePage::downloadRefused()
{
    QFETCH(QString, url);
    QFETCH(bool, tampered);
    QFETCH(QString, toast);
    QFETCH(bool, fetched);
    QFETCH(bool, barShown);
    QFETCH(bool, cut);

    const QByteArray firmware = RelFile(kControllerType, "V1.02.A1");
    // An empty url: the document has a record of another model only.
    Entry entry{"KZ-USWD", "V1.02.A1", QString(url).replace("{base}", m_server->url("/fw/")), Md5(firmware)};
    if (url.isEmpty())
        entry = Entry{"KZ-USMW(Rev.C)", "V1", m_server->url("/fw/x.REL"), Md5(firmware)};
    const QByteArray cache = Document({{entry}});
    serve(cache);
    QByteArray served = firmware;
    // One flipped bit at offset 100 changes the digest while the size stays the same.
    if (tampered)
        served[100] = static_cast<char>(served[100] ^ 0x01);
    serveFile(kUswdName, served);
    // This replaces the response in pieces: half the file is sent under a Content-Length of the
    // full size, after which the server closes.
    if (cut) {
        KzHttpResponse response;
        response.body = firmware.left(firmware.size() / 2);
        response.announcedLength = firmware.size();
        m_server->setResponse("/fw/" + kUswdName.toUtf8(), response);
    }
    // The files behind the names the page must refuse are served as well, so a page that did fetch
    // them would leave a trace in the folder or in the request count.
    serveFile("kzsensor.json", "{}");
    serveFile("RA-DO-TEMP.REL", firmware);

    Device_Firmware* page = openPage();
    // Waiting until the reply has been cached makes sure the page holds the record before the
    // click.
    QTRY_COMPARE(ReadFile(FirmwareCachePath()), cache);
    KzPageTest::closeToasts(m_host.get());
    auto* button = Child<QPushButton>(page, "pbtn_uswd");
    auto* bar = Child<QProgressBar>(page, "pBar_uswd");
    click(button);
    if (!toast.isEmpty())
        QCOMPARE(KzPageTest::waitForToast(m_host.get(), 10000), toast);
    if (fetched)
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisibleTo(page), 10000);
    // A short pause so that a late toast would still show up in the check below.
    QTest::qWait(50);
    if (toast.isEmpty())
        QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);

    QCOMPARE(bar->isVisibleTo(page), barShown);
    QCOMPARE(button->text(), QStringLiteral("Download"));
    // The list request comes first, so any further request means the file was fetched.
    QCOMPARE(m_server->requests().size() > 1, fetched);
    // Nothing but the cache (unchanged) is left in the folder, and nothing outside it.
    QCOMPARE(FolderEntries(), QStringList{"kzsensor.json"});
    QCOMPARE(ReadFile(FirmwareCachePath()), cache);
    // Checks the folder's parent for the file that the backslash url names.
    QVERIFY(!QFileInfo::exists(FirmwareFolderPath() + "/../evil.REL"));
}

void TestCloudFirmwarePage::downloadFolderCannotBeMade()
{
    // A regular file holds the firmware folder's name: no folder, no download, and the user is
    // told so instead of a bar that just disappears.
    const QByteArray firmware = RelFile(kControllerType, "V1.02.A1");
    serve(Document({{{"KZ-USWD", "V1.02.A1", m_server->url("/fw/" + kUswdName.toUtf8()), Md5(firmware)}}}));
    serveFile(kUswdName, firmware);
    QVERIFY(QDir(FirmwareFolderPath()).removeRecursively());
    QVERIFY(WriteFile(FirmwareFolderPath(), "not a folder"));
    // Removes the file at the folder's path when the test function ends, also when a failed check
    // returns early.
    struct RemoveFile {
        ~RemoveFile() { QFile::remove(FirmwareFolderPath()); }
    } removeFile;

    Device_Firmware* page = openPage();
    auto* button = Child<QPushButton>(page, "pbtn_uswd");
    auto* bar = Child<QProgressBar>(page, "pBar_uswd");
    QTRY_COMPARE(Child<QLabel>(page, "lbl_uswd_clound_version")->text(), QStringLiteral("V1.02.A1"));
    click(button);
    // Read without waiting: the folder problem is reported on the click itself, before any
    // request.
    QCOMPARE(KzPageTest::latestToastText(m_host.get()), QStringLiteral("Unable to save firmware to the firmware folder"));
    QVERIFY(!bar->isVisibleTo(page));
    QCOMPARE(button->text(), QStringLiteral("Download"));
    QTest::qWait(100);
    // After 100 ms, still no request for the file has reached the server.
    QCOMPARE(m_server->requestCount("/fw/" + kUswdName.toUtf8()), 0);
    QCOMPARE(ReadFile(FirmwareFolderPath()), QByteArray("not a folder"));
}

void TestCloudFirmwarePage::update()
{
    const QByteArray firmware = RelFile(kControllerType, "V1.02.A1", 3000);
    QVERIFY(WriteFile(FirmwareFolderPath() + "/" + kUswdName, firmware));
    // The published digest is upper-case, yet the stored file is accepted.
    serve(Document({{{"KZ-USWD", "V1.02.A1", m_server->url("/fw/" + kUswdName.toUtf8()), Md5(firmware).toUpper()}}}));
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmware* page = openPage();
    auto* button = Child<QPushButton>(page, "pbtn_uswd");
    // The button reads Update because a file with the record's name and digest is already stored.
    QTRY_COMPARE(button->text(), QStringLiteral("Update"));

    click(button);
    // The update runs behind a LoadingDialog that covers the page and is removed when the update
    // ends.
    auto* overlay = page->findChild<LoadingDialog*>();
    QVERIFY(overlay != nullptr && overlay->isVisible());
    QCOMPARE(overlay->geometry(), page->rect());
    // Allows up to 20 s for the transfer to the station.
    QCOMPARE(KzPageTest::waitForToast(m_host.get(), 20000), QStringLiteral("Firmware update succeeded"));
    QTRY_VERIFY(page->findChild<LoadingDialog*>() == nullptr);
    QVERIFY(!Child(page, "pBar_uswd")->isVisibleTo(page));
    const std::vector<uint8_t> sent = sentFirmware();
    // The station received the stored file byte for byte.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent.data()), static_cast<int>(sent.size())).toHex(), firmware.toHex());
    // Nothing was downloaded for it.
    QCOMPARE(m_server->requestCount("/fw/" + kUswdName.toUtf8()), 0);
}

void TestCloudFirmwarePage::updateRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no sensor") << "nosensor" << "Device not connected";
    QTest::newRow("another model's file") << "model" << "Device firmware file unsupport";
    QTest::newRow("file changed after it was listed") << "changed" << "Device check firmware file error";
    QTest::newRow("header too short") << "short" << "Device check firmware file error";
    QTest::newRow("file gone") << "gone" << "Unable to find firmware, please go to the firmware list to download";
    QTest::newRow("no record of the model") << "norecord" << "Unable to find firmware, please go to the firmware list to download";
    QTest::newRow("empty file name") << "emptyname" << "The firmware file name is empty";
    QTest::newRow("unsafe file name") << "unsafe" << "Unable to find firmware, please go to the firmware list to download";
}

void TestCloudFirmwarePage::updateRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, toast);

    // 0x5062 differs from kControllerType, which gives the "model" row a file of another model.
    QByteArray firmware = RelFile(situation == "model" ? 0x5062 : kControllerType, "V1.02.A1");
    // Thirty bytes stop inside the 37-byte header.
    if (situation == "short")
        firmware = firmware.left(30);
    QVERIFY(WriteFile(FirmwareFolderPath() + "/" + kUswdName, firmware));
    QString url = m_server->url("/fw/" + kUswdName.toUtf8());
    if (situation == "emptyname")
        url = m_server->url("/fw/");
    else if (situation == "unsafe")
        url = m_server->url("/fw/..");
    const QString type = situation == "norecord" ? "KZ-USMW(Rev.C)" : "KZ-USWD";
    serve(Document({{{type, "V1.02.A1", url, Md5(firmware)}}}));
    if (situation != "nosensor")
        ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));

    Device_Firmware* page = openPage();
    // Waits until the page holds the record from the reply before the files are changed.
    QTRY_VERIFY(!m_vecFirmwareList.isEmpty());
    if (situation == "changed") {
        QCOMPARE(Child<QPushButton>(page, "pbtn_uswd")->text(), QStringLiteral("Update"));
        // Flipping a byte after the listing makes the stored file differ from its published digest
        // at update time, though the button already reads Update.
        firmware[200] = static_cast<char>(firmware[200] ^ 0x10);
        QVERIFY(WriteFile(FirmwareFolderPath() + "/" + kUswdName, firmware));
    } else if (situation == "gone") {
        QVERIFY(QFile::remove(FirmwareFolderPath() + "/" + kUswdName));
    }
    KzPageTest::closeToasts(m_host.get());
    // Drops the requests from opening the page, so fileRequests counts only what the update sends.
    m_station->ClearRequests();

    // Called directly instead of through a button, so every row reaches the update checks whatever
    // the button shows.
    page->loadCloundFirmware(3);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), toast);
    QVERIFY(page->findChild<LoadingDialog*>() == nullptr);
    QTest::qWait(50);
    // No request counted by fileRequests reached the station in any refused case.
    QCOMPARE(fileRequests(), size_t{0});
}

void TestCloudFirmwarePage::updateFails()
{
    const QByteArray firmware = RelFile(kControllerType, "V1.02.A1");
    QVERIFY(WriteFile(FirmwareFolderPath() + "/" + kUswdName, firmware));
    serve(Document({{{"KZ-USWD", "V1.02.A1", m_server->url("/fw/" + kUswdName.toUtf8()), Md5(firmware)}}}));
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmware* page = openPage();
    auto* button = Child<QPushButton>(page, "pbtn_uswd");
    QTRY_COMPARE(button->text(), QStringLiteral("Update"));

    // Times(1) refuses only the first request of group 0xA1, which is enough to make the update
    // fail.
    m_station->AddFault(KzStationFault::Refuse(30).OnGroup(0xA1).Times(1));
    click(button);
    QCOMPARE(KzPageTest::waitForToast(m_host.get(), 20000), QStringLiteral("Firmware update failed"));
    QTRY_VERIFY(page->findChild<LoadingDialog*>() == nullptr);
    QVERIFY(!Child(page, "pBar_uswd")->isVisibleTo(page));
}

void TestCloudFirmwarePage::opensFileList()
{
    serve(QByteArray());
    Device_Firmware* page = openPage();
    page->showfirmwarefiles();
    auto* list = page->findChild<Device_Firmwarelst*>();
    QVERIFY(list != nullptr);
    QVERIFY(list->isVisible());
    QCOMPARE(list->geometry(), page->rect());
    // Two list requests: one by the firmware page and one by the file list it opened.
    QTRY_COMPARE(m_server->requestCount(kListPath), 2); // each page asks for the document

    // Only when KZ_PAGE_SHOTS names a folder is a screenshot of a filled page saved there.
    if (!qEnvironmentVariableIsEmpty("KZ_PAGE_SHOTS")) {
        const QString folder = qEnvironmentVariable("KZ_PAGE_SHOTS");
        list->close();
        // A filled page: one firmware stored, the others still to fetch.
        const QByteArray firmware = RelFile(kControllerType, "V1.02.A1");
        QVERIFY(WriteFile(FirmwareFolderPath() + "/" + kUswdName, firmware));
        serve(Document({{{"VU-DO(Ruz.E)", "V1.01.E1", m_server->url("/fw/RA-DO_V1.01.E1.REL"), "00"}},
                        {{"KZ-USMW(Rev.C)", "V2.00.C1", m_server->url("/fw/KZ-USMW_V2.00.C1.REL"), "00"},
                         {"KZ-USWD", "V1.02.A1", m_server->url("/fw/" + kUswdName.toUtf8()), Md5(firmware)}}}));
        ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
        Device_Firmware* filled = openPage();
        QTRY_COMPARE(Child<QPushButton>(filled, "pbtn_uswd")->text(), QStringLiteral("Update"));
        KzPageTest::closeToasts(m_host.get());
        // The toasts were closed first, so the screenshot shows the page alone.
        QVERIFY(m_host->grab().save(folder + "/device_firmware.png"));
    }
}

QTEST_MAIN(TestCloudFirmwarePage)
#include "test_cloud_firmware_page.moc"
