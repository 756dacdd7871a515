// The HTTPS client against a local HTTPS server on 127.0.0.1 (KzTlsServer): the list request's
// POST and headers, replies good and bad, TLS failures (a certificate nobody trusts, one for
// another host, the system's trust list only), downloads streamed to a file with their progress,
// the URLs and file names it refuses, redirects, the transfer time-out, one download at a time,
// bodies cut short and the size caps.

#include "KzTlsServer.h"

#include "httpclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>



namespace {

const QByteArray kListPath = "/upload/download/kzsensor.json";

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A firmware-sized body that is not a repetition of one byte.
QByteArray Body(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// What one client reported, in order.
struct Recorder {
    explicit Recorder(HttpClient& client)
    {
        QObject::connect(&client, &HttpClient::postFinish, &client, [this](int status, QByteArray& body) {
            events << QStringLiteral("finish %1").arg(status);
            bodies << body;
        });
        QObject::connect(&client, &HttpClient::postfileFinish, &client, [this, &client](int status) {
            events << QStringLiteral("filefinish %1").arg(status);
            downloadingAtFinish = client.isDownloading();
        });
        QObject::connect(&client, &HttpClient::httpError, &client,
                         [this](QNetworkReply::NetworkError error) { events << QStringLiteral("error %1").arg(int(error)); });
        QObject::connect(&client, &HttpClient::postProgress, &client, [this](int percent) { progress << percent; });
    }
    bool finished() const
    {
        for (const QString& event : events) {
            if (event.startsWith(QLatin1String("finish")) || event.startsWith(QLatin1String("filefinish")))
                return true;
        }
        return false;
    }
    // The events without the error numbers: "error", "finish 200", ...
    QStringList shape() const
    {
        QStringList out;
        for (const QString& event : events)
            out << (event.startsWith(QLatin1String("error")) ? QStringLiteral("error") : event);
        return out;
    }
    QStringList events;
    QList<QByteArray> bodies;
    QList<int> progress;
    bool downloadingAtFinish = true;
};

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void listRequest_data();
    void listRequest();
    void tlsFailure_data();
    void tlsFailure();
    void download();
    void downloadWithoutLength();
    void downloadReplacesOlderFile();
    void refusedRequests_data();
    void refusedRequests();
    void redirects_data();
    void redirects();
    void transferTimeout();
    void requestCarriesTheTransferTimeout_data();
    void requestCarriesTheTransferTimeout();
    void oneDownloadAtATime();
    void oversizedList();
    void cutBody_data();
    void cutBody();
    void sizeCaps_data();
    void sizeCaps();
    void progressPercent_data();
    void progressPercent();

private:
    std::unique_ptr<KzTlsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_startTransferTimeout = 0;
};

void TestHttpClient::initTestCase()
{
    qRegisterMetaType<QNetworkReply::NetworkError>();
    m_startTransferTimeout = HttpClient::transferTimeout(); // before any test sets one
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
    m_server = std::make_unique<KzTlsServer>();
    QVERIFY(m_server->start());
    HttpClient::setCaCertificates(KzTlsServer::trustedCertificates());
    QVERIFY(!KzTlsServer::trustedCertificates().isEmpty());
}

void TestHttpClient::cleanupTestCase()
{
    HttpClient::setCaCertificates({});
    HttpClient::setTransferTimeout(0);
    HttpClient::setSizeLimits(0, 0);
}

void TestHttpClient::init()
{
    m_server->clearResponses();
    m_server->clearRequests();
    HttpClient::setCaCertificates(KzTlsServer::trustedCertificates());
    HttpClient::setTransferTimeout(0);
    HttpClient::setSizeLimits(0, 0);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHttpClient::listRequest_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("shape");

    QTest::newRow("200 with a document") << 200 << QByteArray(R"j({"result":[]})j") << QStringList{"finish 200"};
    QTest::newRow("200 without body") << 200 << QByteArray() << QStringList{"finish 200"};
    QTest::newRow("404 with a body") << 404 << QByteArray("no such file") << QStringList{"error", "finish 404"};
    QTest::newRow("500 with a body") << 500 << QByteArray("oops") << QStringList{"error", "finish 500"};
}

void TestHttpClient::listRequest()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, shape);

    KzHttpResponse response;
    response.status = status;
    response.body = body;
    response.headers = {{"Content-Type", "application/json"}};
    m_server->setResponse(kListPath, response);

    HttpClient client;
    Recorder recorder(client);
    client.request(HttpClient::ListRequest, m_server->url(kListPath), QString(), QString());
    QTRY_VERIFY(recorder.finished());
    QCOMPARE(recorder.shape(), shape);
    QCOMPARE(recorder.bodies.value(0).toHex(), body.toHex());

    // An empty POST with the two JSON headers.
    QCOMPARE(m_server->requests().size(), 1);
    const KzHttpRequest request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, kListPath);
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json;charset=utf-8"));
    QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
    QCOMPARE(request.headers.value("content-length", "0"), QByteArray("0"));
    QVERIFY(request.body.isEmpty());
}

void TestHttpClient::tlsFailure_data()
{
    QTest::addColumn<int>("certificate");
    QTest::addColumn<bool>("systemTrust"); // the system's trust list instead of the test's
    QTest::newRow("certificate nobody trusts") << int(KzTlsServer::Untrusted) << false;
    QTest::newRow("certificate for another host") << int(KzTlsServer::WrongName) << false;
    QTest::newRow("system trust list only") << int(KzTlsServer::Trusted) << true;
}

void TestHttpClient::tlsFailure()
{
    QFETCH(int, certificate);
    QFETCH(bool, systemTrust);

    KzTlsServer server(static_cast<KzTlsServer::Certificate>(certificate));
    QVERIFY(server.start());
    KzHttpResponse response;
    response.body = R"j({"result":[]})j";
    server.setResponse(kListPath, response);
    server.setResponse("/fw.REL", response);
    if (systemTrust)
        HttpClient::setCaCertificates({});
    else if (certificate == KzTlsServer::WrongName)
        HttpClient::setCaCertificates(KzTlsServer::trustedCertificates() +
                                      KzTlsServer::certificates(KzTlsServer::WrongName));

    // The list request fails: an error, then the end with status 0 and no body.
    HttpClient client;
    Recorder recorder(client);
    client.request(HttpClient::ListRequest, server.url(kListPath), QString(), QString());
    QTRY_VERIFY(recorder.finished());
    QCOMPARE(recorder.shape(), (QStringList{"error", "finish 0"}));
    QCOMPARE(recorder.events.first(), QStringLiteral("error %1").arg(int(QNetworkReply::SslHandshakeFailedError)));
    QVERIFY(recorder.bodies.first().isEmpty());

    // So does a download; its file stays empty.
    Recorder second(client);
    client.request(HttpClient::Download, server.url("/fw.REL"), m_dir->path(), "fw.REL");
    QTRY_VERIFY(second.finished());
    QCOMPARE(second.shape(), (QStringList{"error", "filefinish 0"}));
    QCOMPARE(ReadFile(m_dir->filePath("fw.REL")), QByteArray());
    QVERIFY(server.requests().isEmpty());
}

void TestHttpClient::download()
{
    // The network layer reports progress at most every 100 ms: six pieces 120 ms apart.
    const QByteArray body = Body(300 * 1024);
    KzHttpResponse response;
    response.body = body;
    response.pieceSize = 50 * 1024;
    response.pieceIntervalMs = 120;
    m_server->setResponse("/fw/KZ-USWD_V1.02.A1.REL", response);

    // Into a folder that does not exist yet, parents included.
    const QString folder = m_dir->filePath("a/b/firmware");
    HttpClient client;
    Recorder recorder(client);
    QString renamed;
    connect(&client, &HttpClient::postfileFinish, &client, [&]() {
        // The file is closed when the end is reported: it can be renamed at once.
        if (QFile::rename(folder + "/KZ-USWD-TEMP.REL", folder + "/KZ-USWD_V1.02.A1.REL"))
            renamed = folder + "/KZ-USWD_V1.02.A1.REL";
    });
    client.request(HttpClient::Download, m_server->url("/fw/KZ-USWD_V1.02.A1.REL"), folder, "KZ-USWD-TEMP.REL");
    QVERIFY(client.isDownloading());
    QTRY_VERIFY(recorder.finished());
    QCOMPARE(recorder.shape(), QStringList{"filefinish 200"});
    QVERIFY(!recorder.downloadingAtFinish);
    QVERIFY(!renamed.isEmpty());
    QCOMPARE(ReadFile(renamed).toHex(), body.toHex());

    // Progress in steps, never backwards, ending at exactly 100.
    QVERIFY2(recorder.progress.size() > 2, qPrintable(QString::number(recorder.progress.size())));
    for (int i = 1; i < recorder.progress.size(); ++i)
        QVERIFY(recorder.progress[i - 1] <= recorder.progress[i]);
    QVERIFY(recorder.progress.first() >= 0);
    QCOMPARE(recorder.progress.last(), 100);
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
}

void TestHttpClient::downloadWithoutLength()
{
    const QByteArray body = Body(40 * 1024);
    KzHttpResponse response;
    response.body = body;
    response.contentLength = false;
    response.pieceSize = 8 * 1024;
    m_server->setResponse("/fw.REL", response);

    HttpClient client;
    Recorder recorder(client);
    client.request(HttpClient::Download, m_server->url("/fw.REL"), m_dir->path(), "fw.REL");
    QTRY_VERIFY(recorder.finished());
    QCOMPARE(recorder.shape(), QStringList{"filefinish 200"});
    QVERIFY(recorder.progress.isEmpty());
    QCOMPARE(ReadFile(m_dir->filePath("fw.REL")).toHex(), body.toHex());
}

void TestHttpClient::downloadReplacesOlderFile()
{
    // The older file goes before the request, even when the download then fails; the file then
    // holds the server's error content.
    QVERIFY(WriteFile(m_dir->filePath("fw.REL"), "older firmware"));
    HttpClient client;
    Recorder recorder(client);
    client.request(HttpClient::Download, m_server->url("/missing.REL"), m_dir->path(), "fw.REL");
    QTRY_VERIFY(recorder.finished());
    QCOMPARE(recorder.shape(), (QStringList{"error", "filefinish 404"}));
    QCOMPARE(ReadFile(m_dir->filePath("fw.REL")), QByteArray("no such file"));
}

void TestHttpClient::refusedRequests_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("url");     // "{origin}" is replaced by the server's address without scheme
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("reported");   // the refusal is reported (error, then the end with 0)

    QTest::newRow("list over http") << 0 << "http://{origin}/upload/download/kzsensor.json" << "" << true;
    QTest::newRow("download over http") << 1 << "http://{origin}/fw.REL" << "fw.REL" << true;
    QTest::newRow("download from a file URL") << 1 << "file:///etc/hostname" << "fw.REL" << true;
    QTest::newRow("file name climbing out") << 1 << "https://{origin}/fw.REL" << "../fw.REL" << false;
    QTest::newRow("file name in a sub-folder") << 1 << "https://{origin}/fw.REL" << "sub/fw.REL" << false;
    QTest::newRow("file name dot dot") << 1 << "https://{origin}/fw.REL" << ".." << false;
    QTest::newRow("empty file name") << 1 << "https://{origin}/fw.REL" << "" << false;
}

void TestHttpClient::refusedRequests()
{
    QFETCH(int, mode);
    QFETCH(QString, url);
    QFETCH(QString, fileName);
    QFETCH(bool, reported);

    KzHttpResponse response;
    response.body = "firmware";
    m_server->setResponse("/fw.REL", response);
    m_server->setResponse(kListPath, response);
    const QString host = m_server->origin().mid(QStringLiteral("https://").size());
    const QString folder = m_dir->filePath("firmware");

    HttpClient client;
    Recorder recorder(client);
    client.request(mode, url.replace("{origin}", host), folder, fileName);
    QVERIFY(!client.isDownloading());
    if (reported) {
        QTRY_VERIFY(recorder.finished());
        QCOMPARE(recorder.shape(), (QStringList{"error", mode == 0 ? "finish 0" : "filefinish 0"}));
    } else {
        QTest::qWait(100);
        QVERIFY(recorder.events.isEmpty());
    }
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir->filePath("fw.REL")));
    QVERIFY(!QFileInfo::exists(folder + "/fw.REL"));
}

void TestHttpClient::redirects_data()
{
    QTest::addColumn<QString>("location"); // "{origin}" as above
    QTest::addColumn<bool>("followed");
    QTest::newRow("to https") << "https://{origin}/moved.REL" << true;
    QTest::newRow("relative") << "/moved.REL" << true;
    QTest::newRow("to http") << "http://{origin}/moved.REL" << false;
}

void TestHttpClient::redirects()
{
    QFETCH(QString, location);
    QFETCH(bool, followed);

    const QString host = m_server->origin().mid(QStringLiteral("https://").size());
    KzHttpResponse redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", location.replace("{origin}", host).toLatin1()}};
    m_server->setResponse("/fw.REL", redirect);
    KzHttpResponse moved;
    moved.body = "moved firmware";
    m_server->setResponse("/moved.REL", moved);

    HttpClient client;
    Recorder recorder(client);
    client.request(HttpClient::Download, m_server->url("/fw.REL"), m_dir->path(), "fw.REL");
    QTRY_VERIFY(recorder.finished());
    if (followed) {
        QCOMPARE(recorder.shape(), QStringList{"filefinish 200"});
        QCOMPARE(ReadFile(m_dir->filePath("fw.REL")), QByteArray("moved firmware"));
    } else {
        QVERIFY(recorder.shape().contains("error"));
        QVERIFY(!recorder.shape().contains("filefinish 200"));
        QVERIFY(ReadFile(m_dir->filePath("fw.REL")) != QByteArray("moved firmware"));
    }
    // Only https requests ever reach a server (the plain http one would fail the handshake).
    QCOMPARE(m_server->requestCount("/moved.REL"), followed ? 1 : 0);
}

// A server that reads the request and never answers: the exchange fails after the transfer
// time-out. The time-out is a second here, so that the bound above it can leave a second for a
// busy machine and still tell apart a time-out three times too long (3 s). Qt times the transfer
// with a coarse timer, which may fire up to 5 % of its interval (and a millisecond of rounding)
// early so as to wake together with other timers: 940 ms is sooner than the exchange may end.
void TestHttpClient::transferTimeout()
{
    KzHttpResponse silent;
    silent.silent = true;
    m_server->setResponse(kListPath, silent);
    HttpClient::setTransferTimeout(1000);
    QCOMPARE(HttpClient::transferTimeout(), 1000);

    HttpClient client;
    Recorder recorder(client);
    QElapsedTimer elapsed;
    elapsed.start();
    client.request(HttpClient::ListRequest, m_server->url(kListPath), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.finished(), 10000);
    const qint64 tookMs = elapsed.elapsed();
    QVERIFY2(tookMs >= 940, qPrintable(QString("%1 ms, sooner than the time-out of 1000").arg(tookMs)));
    QVERIFY2(tookMs < 2000, qPrintable(QString("%1 ms, not within the time-out of 1000 + 1000").arg(tookMs)));
    QCOMPARE(recorder.shape(), (QStringList{"error", "finish 0"}));
}

// The time-out each request carries: the program's 30 s from the start until a test sets another,
// and again after 0 or less. (Only the value is checked here; transferTimeout shows that a request
// ends after the time-out it carries.)
void TestHttpClient::requestCarriesTheTransferTimeout_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("carried");
    QTest::newRow("none set") << 0 << 30000;
    QTest::newRow("a negative one") << -5 << 30000;
    QTest::newRow("1 s") << 1000 << 1000;
}

void TestHttpClient::requestCarriesTheTransferTimeout()
{
    QFETCH(int, set);
    QFETCH(int, carried);
    QCOMPARE(m_startTransferTimeout, 30000);
    KzHttpResponse silent;
    silent.silent = true;
    m_server->setResponse(kListPath, silent);
    if (set != 0)
        HttpClient::setTransferTimeout(set); // init() set 0 already
    QCOMPARE(HttpClient::transferTimeout(), carried);

    for (const int mode : {int(HttpClient::ListRequest), int(HttpClient::Download)}) {
        HttpClient client;
        client.request(mode, m_server->url(mode == HttpClient::ListRequest ? kListPath : QByteArray("/fw.REL")),
                       m_dir->path(), "fw.REL");
        const QList<QNetworkReply*> replies = client.findChildren<QNetworkReply*>();
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first()->request().transferTimeout(), carried);
    }
}

void TestHttpClient::oneDownloadAtATime()
{
    KzHttpResponse silent;
    silent.silent = true;
    m_server->setResponse("/slow.REL", silent);
    KzHttpResponse quick;
    quick.body = "quick firmware";
    m_server->setResponse("/quick.REL", quick);

    HttpClient client;
    Recorder recorder(client);
    client.request(HttpClient::Download, m_server->url("/slow.REL"), m_dir->path(), "slow.REL");
    QTRY_COMPARE(m_server->requestCount("/slow.REL"), 1);
    QVERIFY(QFileInfo::exists(m_dir->filePath("slow.REL")));

    // The second download abandons the first without a signal and removes its file.
    client.request(HttpClient::Download, m_server->url("/quick.REL"), m_dir->path(), "quick.REL");
    QVERIFY(!QFileInfo::exists(m_dir->filePath("slow.REL")));
    QTRY_VERIFY(recorder.finished());
    QTest::qWait(50);
    QCOMPARE(recorder.shape(), QStringList{"filefinish 200"});
    QCOMPARE(ReadFile(m_dir->filePath("quick.REL")), QByteArray("quick firmware"));

    // A list request runs beside a download.
    m_server->setResponse(kListPath, quick);
    Recorder list(client);
    client.request(HttpClient::Download, m_server->url("/slow.REL"), m_dir->path(), "slow.REL");
    client.request(HttpClient::ListRequest, m_server->url(kListPath), QString(), QString());
    QTRY_VERIFY(list.finished());
    QCOMPARE(list.shape(), QStringList{"finish 200"});
    QVERIFY(client.isDownloading());
    client.abortDownload();
    QVERIFY(!client.isDownloading());
    QVERIFY(!QFileInfo::exists(m_dir->filePath("slow.REL")));
}

void TestHttpClient::oversizedList()
{
    KzHttpResponse huge;
    huge.body = QByteArray(HttpClient::kMaxListBytes + 1, ' ');
    huge.pieceSize = 512 * 1024;
    m_server->setResponse(kListPath, huge);

    HttpClient client;
    Recorder recorder(client);
    client.request(HttpClient::ListRequest, m_server->url(kListPath), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.finished(), 10000);
    QCOMPARE(recorder.events.last(), QStringLiteral("finish 0"));
    QVERIFY(recorder.bodies.first().isEmpty());
}

void TestHttpClient::cutBody_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pieceSize"); // 0: the 100 KiB in one write
    QTest::newRow("list, at once") << 0 << 0;
    QTest::newRow("list, in pieces") << 0 << 16 * 1024;
    QTest::newRow("download, at once") << 1 << 0;
    QTest::newRow("download, in pieces") << 1 << 16 * 1024;
}

void TestHttpClient::cutBody()
{
    QFETCH(int, mode);
    QFETCH(int, pieceSize);

    // 1 MiB announced, 100 KiB sent, then the connection closes: a network failure, not a 200.
    KzHttpResponse cut;
    cut.body = Body(100 * 1024);
    cut.announcedLength = 1024 * 1024;
    cut.pieceSize = pieceSize;
    m_server->setResponse(kListPath, cut);
    m_server->setResponse("/fw.REL", cut);

    HttpClient client;
    Recorder recorder(client);
    client.request(mode, m_server->url(mode == 0 ? kListPath : QByteArray("/fw.REL")), m_dir->path(), "fw.REL");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.finished(), 10000);
    QCOMPARE(recorder.shape(), (QStringList{"error", mode == 0 ? "finish 0" : "filefinish 0"}));
    QVERIFY(!client.isDownloading());
    // The download's file holds no more than arrived.
    if (mode == 1)
        QVERIFY(QFileInfo(m_dir->filePath("fw.REL")).size() <= cut.body.size());
}

void TestHttpClient::sizeCaps_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<bool>("announced");    // the reply carries a Content-Length
    QTest::addColumn<int>("pieceIntervalMs");
    QTest::addColumn<int>("status");        // the finishing status
    QTest::addColumn<int>("maxEndMs");      // the end comes within this time (0: any)

    // Caps of 64 KiB (list) and 96 KiB (download); the body goes out in 16 KiB pieces.
    const int list = 64 * 1024;
    const int download = 96 * 1024;
    // Announced over the cap: aborted on the headers, long before the pieces (500 ms apart)
    // could reach the cap.
    QTest::newRow("list, announced over the cap") << 0 << list + 1 << true << 500 << 0 << 1500;
    QTest::newRow("download, announced over the cap") << 1 << download + 1 << true << 500 << 0 << 1500;
    // No length: counted as read, stopped before a byte past the cap is kept.
    QTest::newRow("list, unannounced stream past the cap") << 0 << 1024 * 1024 << false << 1 << 0 << 0;
    QTest::newRow("download, unannounced stream past the cap") << 1 << 1024 * 1024 << false << 1 << 0 << 0;
    QTest::newRow("download, one byte past the cap") << 1 << download + 1 << false << 1 << 0 << 0;
    // Exactly the cap passes, announced or not.
    QTest::newRow("list, exactly the cap") << 0 << list << true << 1 << 200 << 0;
    QTest::newRow("download, exactly the cap") << 1 << download << true << 1 << 200 << 0;
    QTest::newRow("download, exactly the cap, unannounced") << 1 << download << false << 1 << 200 << 0;
}

void TestHttpClient::sizeCaps()
{
    QFETCH(int, mode);
    QFETCH(int, bodySize);
    QFETCH(bool, announced);
    QFETCH(int, pieceIntervalMs);
    QFETCH(int, status);
    QFETCH(int, maxEndMs);

    const qint64 cap = mode == 0 ? 64 * 1024 : 96 * 1024;
    HttpClient::setSizeLimits(64 * 1024, 96 * 1024);
    QCOMPARE(mode == 0 ? HttpClient::maxListBytes() : HttpClient::maxDownloadBytes(), cap);

    KzHttpResponse response;
    response.body = Body(bodySize);
    response.contentLength = announced;
    response.pieceSize = 16 * 1024;
    response.pieceIntervalMs = pieceIntervalMs;
    m_server->setResponse(kListPath, response);
    m_server->setResponse("/fw.REL", response);

    HttpClient client;
    Recorder recorder(client);
    // The file's size whenever the client reports an error: what it had written when it stopped.
    qint64 sizeAtError = -1;
    connect(&client, &HttpClient::httpError, &client,
            [&]() { sizeAtError = QFileInfo(m_dir->filePath("fw.REL")).size(); });
    QElapsedTimer elapsed;
    elapsed.start();
    client.request(mode, m_server->url(mode == 0 ? kListPath : QByteArray("/fw.REL")), m_dir->path(), "fw.REL");
    QTRY_VERIFY_WITH_TIMEOUT(recorder.finished(), 20000);
    if (maxEndMs > 0)
        QVERIFY2(elapsed.elapsed() < maxEndMs, qPrintable(QString::number(elapsed.elapsed())));

    if (status == 200) {
        QCOMPARE(recorder.shape(), QStringList{mode == 0 ? "finish 200" : "filefinish 200"});
        if (mode == 0)
            QCOMPARE(recorder.bodies.first().toHex(), response.body.toHex());
        else
            QCOMPARE(ReadFile(m_dir->filePath("fw.REL")).toHex(), response.body.toHex());
        return;
    }
    QCOMPARE(recorder.shape(), (QStringList{"error", mode == 0 ? "finish 0" : "filefinish 0"}));
    if (mode == 0) {
        QVERIFY(recorder.bodies.first().isEmpty());
        return;
    }
    // Nothing past the cap was written, and nothing at all when the length was announced; the
    // bytes that are there are the body's first ones.
    const QByteArray written = ReadFile(m_dir->filePath("fw.REL"));
    QVERIFY2(written.size() <= cap, qPrintable(QString::number(written.size())));
    QVERIFY(sizeAtError <= cap);
    if (announced)
        QCOMPARE(written.size(), 0);
    QCOMPARE(written.toHex(), response.body.left(written.size()).toHex());
    QVERIFY(!client.isDownloading());
}

void TestHttpClient::progressPercent_data()
{
    QTest::addColumn<qint64>("bytesRead");
    QTest::addColumn<qint64>("totalBytes");
    QTest::addColumn<QList<int>>("emitted");
    QTest::newRow("all") << qint64(3) << qint64(3) << QList<int>{100};
    QTest::newRow("one of three") << qint64(1) << qint64(3) << QList<int>{33};
    QTest::newRow("two of three") << qint64(2) << qint64(3) << QList<int>{66};
    QTest::newRow("large file") << qint64(3000000000LL) << qint64(4000000000LL) << QList<int>{75};
    QTest::newRow("nothing yet") << qint64(0) << qint64(3) << QList<int>{};
    QTest::newRow("no length") << qint64(5) << qint64(-1) << QList<int>{};
    QTest::newRow("zero length") << qint64(5) << qint64(0) << QList<int>{};
}

void TestHttpClient::progressPercent()
{
    QFETCH(qint64, bytesRead);
    QFETCH(qint64, totalBytes);
    QFETCH(QList<int>, emitted);
    HttpClient client;
    Recorder recorder(client);
    QVERIFY(QMetaObject::invokeMethod(&client, "postDownloadProgress", Q_ARG(qint64, bytesRead), Q_ARG(qint64, totalBytes)));
    QCOMPARE(recorder.progress, emitted);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_httpclient.moc"
