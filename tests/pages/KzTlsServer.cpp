/*
 * Runs a loopback HTTPS server for tests. start loads the certificate and RSA key of the chosen
 * kind from KZ_TLS_DIR and listens on a system-chosen port. incomingConnection wraps each accepted
 * descriptor in a QSslSocket that starts server encryption, then buffers bytes until ParseRequest
 * sees a full request. That request is recorded once and handed to answer, which writes the
 * response set for its path, whole or in timed pieces, and closes. Recorded requests and handshake
 * failures accumulate until the test clears them.
 */
#include "KzTlsServer.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <memory>

#ifndef KZ_TLS_DIR
#error "KZ_TLS_DIR (the folder of the generated test certificates) comes from the build"
#endif

namespace {

QString CertificateName(KzTlsServer::Certificate certificate)
{
    switch (certificate) {
    case KzTlsServer::Trusted:
        return QStringLiteral("trusted");
    case KzTlsServer::Untrusted:
        return QStringLiteral("untrusted");
    case KzTlsServer::WrongName:
        return QStringLiteral("wrongname");
    }
    return QString();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unreadable key file yields an empty array, so the QSslKey built from it is null and start
    // reports the failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // Any other status still gets a reason phrase, because the status line needs one.
        return "Status";
    }
}

// Parses one request out of `buffer`; false while it is incomplete.
bool ParseRequest(const QByteArray& buffer, KzHttpRequest& request)
{
    // The headers end at the first blank line. Until that line has arrived the request is
    // incomplete and the caller waits for more bytes.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // A request line such as "GET /fw/a.REL HTTP/1.1" is split on spaces: element 0 is the method,
    // element 1 the path. value() gives an empty array for a missing part.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    request.headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // colon > 0 skips lines without a colon and lines that start with one. Names are
        // lower-cased so that lookups like "content-length" match any case, and a repeated name
        // keeps its last value.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length counts as 0. For example, if the blank line starts at offset 96 the
    // body starts at 100; with Content-Length 10 the request is complete once the buffer holds 110
    // bytes.
    const int length = request.headers.value("content-length", "0").toInt();
    if (buffer.size() - (end + 4) < length)
        return false;
    request.body = buffer.mid(end + 4, length);
    return true;
}

} // namespace

KzTlsServer::KzTlsServer(Certificate certificate) : m_kind(certificate) {}

QList<QSslCertificate> KzTlsServer::trustedCertificates()
{
    return certificates(Trusted);
}

QList<QSslCertificate> KzTlsServer::certificates(Certificate certificate)
{
    // The files are named after the kind, for example <KZ_TLS_DIR>/untrusted.crt.
    return QSslCertificate::fromPath(QStringLiteral(KZ_TLS_DIR "/") + CertificateName(certificate) + QStringLiteral(".crt"));
}

bool KzTlsServer::start()
{
    const QString base = QStringLiteral(KZ_TLS_DIR "/") + CertificateName(m_kind);
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(base + QStringLiteral(".crt"));
    // The key is read as RSA in QSslKey's default PEM encoding.
    m_key = QSslKey(ReadAll(base + QStringLiteral(".key")), QSsl::Rsa);
    if (certificates.isEmpty() || m_key.isNull()) {
        qWarning("KzTlsServer: cannot read %s.crt/.key", qPrintable(base));
        return false;
    }
    m_certificate = certificates.first();
    // Port 0 lets the system pick a free port; origin() reads it back through serverPort().
    return listen(QHostAddress::LocalHost, 0);
}

QString KzTlsServer::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

QString KzTlsServer::url(const QByteArray& path) const
{
    return origin() + QString::fromLatin1(path);
}

void KzTlsServer::setResponse(const QByteArray& path, const KzHttpResponse& response)
{
    m_responses.insert(path, response);
}

void KzTlsServer::clearResponses()
{
    m_responses.clear();
}

int KzTlsServer::requestCount(const QByteArray& path) const
{
    int count = 0;
    for (const KzHttpRequest& request : m_requests)
        count += request.path == path ? 1 : 0;
    return count;
}

void KzTlsServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    // If the descriptor cannot be adopted, the socket is dropped and the connection gets no
    // answer.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    // The buffer and the answered flag are shared through the lambda's captures, so they live as
    // long as that connection to the socket.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer, answered]() {
        buffer->append(socket->readAll());
        KzHttpRequest request;
        // Bytes that arrive after the first full request are still drained but are ignored: one
        // request per connection.
        if (*answered || !ParseRequest(*buffer, request))
            return;
        *answered = true;
        m_requests.append(request);
        answer(socket, request);
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket]() {
        // Only errors raised before encryption is established count as handshake failures; a later
        // error, such as the client closing, does not.
        if (!socket->isEncrypted())
            ++m_handshakeFailures;
    });
    // The socket deletes itself once the peer or disconnectFromHost has closed the connection.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void KzTlsServer::answer(QSslSocket* socket, const KzHttpRequest& request)
{
    // A path without a set response gets this default: status 404 with a "no such file" body,
    // Content-Length announced, sent in one write.
    const KzHttpResponse response = m_responses.value(request.path, KzHttpResponse{404, "no such file", {}, true, false, 0, 1, -1});
    // A silent response sends nothing and leaves the connection open, so the client waits until it
    // gives up or closes.
    if (response.silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + Reason(response.status) + "\r\n";
    head += "Connection: close\r\n";
    // announcedLength overrides the real size. For example, a 1000-byte body with announcedLength
    // 2000 announces 2000, sends 1000 and then closes, so the client sees a body cut short.
    if (response.contentLength)
        head += "Content-Length: " +
                QByteArray::number(response.announcedLength >= 0 ? response.announcedLength : qint64(response.body.size())) +
                "\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    socket->write(head);
    // With pieceSize 0 or less, the whole body goes in one write, and disconnectFromHost closes
    // the connection after the pending bytes have been written.
    if (response.pieceSize <= 0) {
        socket->write(response.body);
        socket->disconnectFromHost();
        return;
    }
    // One piece at a time, so that the client sees the body arrive in steps.
    auto offset = std::make_shared<int>(0);
    // The timer is a child of the socket and dies with it. The QPointer guard also keeps a tick
    // from writing to a socket that is gone.
    auto* timer = new QTimer(socket);
    timer->setInterval(response.pieceIntervalMs);
    QPointer<QSslSocket> guard(socket);
    connect(timer, &QTimer::timeout, socket, [guard, timer, offset, response]() {
        if (guard == nullptr)
            return;
        // For example, a 3000-byte body with pieceSize 1001 goes out as 1001, 1001 and 998 bytes
        // on three ticks. After the third, the offset of 3003 reaches the size, which stops the
        // timer and closes the connection.
        guard->write(response.body.mid(*offset, response.pieceSize));
        *offset += response.pieceSize;
        if (*offset >= response.body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    timer->start();
}
