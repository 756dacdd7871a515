#include "httpclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kMaxRedirects = 5;
// Set on a reply that was cut off for its size: it ends with status 0 and no body.
const char kTooLargeProperty[] = "kzTooLarge";

QList<QSslCertificate>& TrustedCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

int& TransferTimeoutMs()
{
    static int timeout = HttpClient::kDefaultTransferTimeoutMs;
    return timeout;
}

qint64& MaxListBytes()
{
    static qint64 bytes = HttpClient::kMaxListBytes;
    return bytes;
}

qint64& MaxDownloadBytes()
{
    static qint64 bytes = HttpClient::kMaxDownloadBytes;
    return bytes;
}

bool IsHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// A name that stays inside the folder it is joined to.
bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Drops what the reply has buffered, so that the network layer may go on reading.
void Discard(QNetworkReply* reply)
{
    if (reply->isReadable() && reply->bytesAvailable() > 0)
        reply->skip(reply->bytesAvailable());
}

bool IsTooLarge(const QNetworkReply* reply)
{
    return reply->property(kTooLargeProperty).toBool();
}

// An error below HTTP: the exchange did not end with a whole HTTP response (refused or cut
// connection, time-out, TLS failure, a body shorter than announced, an abort). The errors the
// network layer derives from an HTTP status (content errors 201-299, server errors 401-499) are
// not among them: their response arrived whole.
bool IsNetworkFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return false;
    const bool contentStatus = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverStatus = error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return !contentStatus && !serverStatus;
}

// The HTTP status the reply ended with; 0 when none arrived, when the exchange ended with a
// network failure, or when the reply was cut off for its size.
int StatusOf(const QNetworkReply* reply)
{
    if (IsTooLarge(reply) || IsNetworkFailure(reply->error()))
        return 0;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

} // namespace

HttpClient::HttpClient()
    : QObject(nullptr),
      m_manager(new QNetworkAccessManager(this)),
      m_reply(nullptr),
      m_file(nullptr),
      m_fileReply(nullptr),
      m_fileBytes(0),
      m_fileFailed(false)
{
}

HttpClient::~HttpClient()
{
    // The replies go with the manager; none of them may call back into a client being destroyed.
    for (QNetworkReply* reply : m_manager->findChildren<QNetworkReply*>())
        disconnect(reply, nullptr, this, nullptr);
    delete m_manager;
    if (m_file != nullptr) {
        m_file->close();
        delete m_file;
    }
}

void HttpClient::setCaCertificates(const QList<QSslCertificate>& certificates)
{
    TrustedCertificates() = certificates;
}

void HttpClient::setTransferTimeout(int milliseconds)
{
    TransferTimeoutMs() = milliseconds > 0 ? milliseconds : kDefaultTransferTimeoutMs;
}

int HttpClient::transferTimeout()
{
    return TransferTimeoutMs();
}

void HttpClient::setSizeLimits(qint64 maxListBytes, qint64 maxDownloadBytes)
{
    MaxListBytes() = maxListBytes > 0 ? maxListBytes : kMaxListBytes;
    MaxDownloadBytes() = maxDownloadBytes > 0 ? maxDownloadBytes : kMaxDownloadBytes;
}

qint64 HttpClient::maxListBytes()
{
    return MaxListBytes();
}

qint64 HttpClient::maxDownloadBytes()
{
    return MaxDownloadBytes();
}

void HttpClient::request(int mode, const QString& url, QString dir, QString fileName)
{
    if (mode != ListRequest && mode != Download)
        return;
    if (mode == Download) {
        abortDownload();
        if (!IsPlainFileName(fileName))
            return;
    }
    const QUrl target(url, QUrl::TolerantMode);
    if (!IsHttps(target)) {
        refuse(mode);
        return;
    }

    // The server is verified: its chain against the trusted certificates, its name against the
    // URL's host (Qt checks the name whenever the peer is verified).
    QNetworkRequest request(target);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!TrustedCertificates().isEmpty())
        tls.setCaCertificates(TrustedCertificates());
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(TransferTimeoutMs());

    QNetworkReply* reply = nullptr;
    if (mode == ListRequest) {
        request.setRawHeader("Content-Type", "application/json;charset=utf-8");
        request.setRawHeader("Accept", "application/json");
        reply = m_manager->post(request, QByteArray());
        m_listBodies.insert(reply, QByteArray());
        connect(reply, &QNetworkReply::finished, this, &HttpClient::postFinishSlot);
        connect(reply, &QNetworkReply::readyRead, this, &HttpClient::listReadyRead);
    } else {
        if (!QFileInfo(dir).isDir())
            QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + fileName;
        QFile::remove(path);
        auto* file = new QFile(path);
        // A new file only: never one that appeared meanwhile, nor through a link.
        if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            delete file;
            return;
        }
        m_file = file;
        m_fileBytes = 0;
        m_fileFailed = false;
        reply = m_manager->get(request);
        m_fileReply = reply;
        connect(reply, &QNetworkReply::finished, this, &HttpClient::postFileFinishSlot);
        connect(reply, &QNetworkReply::readyRead, this, &HttpClient::postReadyRead);
    }
    m_reply = reply;
    // The network layer holds a bounded part of the body; the rest waits in the connection until
    // the client has read what was buffered.
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpClient::headersArrived);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::postDownloadProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpClient::httpErrorSlot);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& next) { redirected(reply, next); });
}

void HttpClient::abortDownload()
{
    if (m_file == nullptr)
        return;
    QNetworkReply* reply = m_fileReply;
    m_fileReply = nullptr;
    if (reply != nullptr) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        release(reply);
    }
    m_file->close();
    m_file->remove();
    delete m_file;
    m_file = nullptr;
}

void HttpClient::refuse(int mode)
{
    QTimer::singleShot(0, this, [this, mode]() {
        emit httpError(QNetworkReply::ProtocolUnknownError);
        if (mode == ListRequest) {
            QByteArray none;
            emit postFinish(0, none);
        } else {
            emit postfileFinish(0);
        }
    });
}

void HttpClient::redirected(QNetworkReply* reply, const QUrl& next)
{
    const QUrl resolved = reply->url().resolved(next);
    if (IsHttps(resolved))
        emit reply->redirectAllowed();
    else
        reply->abort();
}

void HttpClient::release(QNetworkReply* reply)
{
    m_listBodies.remove(reply);
    reply->deleteLater();
    if (m_reply == reply)
        m_reply = nullptr;
}

void HttpClient::cutOff(QNetworkReply* reply)
{
    if (IsTooLarge(reply))
        return;
    reply->setProperty(kTooLargeProperty, true);
    if (reply == m_fileReply)
        m_fileFailed = true;
    m_listBodies.remove(reply);
    // Aborted from the event loop: the network layer is in the middle of delivering a signal of
    // this reply. Bytes that arrive meanwhile are read and dropped.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void HttpClient::reportStopped(const QNetworkReply* reply)
{
    // An abort that came too late to end the reply raised no error of its own.
    if (reply->error() == QNetworkReply::NoError)
        emit httpError(QNetworkReply::OperationCanceledError);
}

qint64 HttpClient::limitOf(const QNetworkReply* reply) const
{
    return reply == m_fileReply ? MaxDownloadBytes() : MaxListBytes();
}

void HttpClient::headersArrived()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr || IsTooLarge(reply))
        return;
    // A body announced longer than the cap is not waited for.
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > limitOf(reply))
        cutOff(reply);
}

void HttpClient::listReadyRead()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    const auto body = m_listBodies.find(reply);
    if (IsTooLarge(reply) || body == m_listBodies.end()) {
        Discard(reply);
        return;
    }
    if (body->size() + reply->bytesAvailable() > MaxListBytes()) {
        Discard(reply);
        cutOff(reply);
        return;
    }
    body->append(reply->readAll());
}

void HttpClient::postFinishSlot()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    QByteArray body;
    const auto received = m_listBodies.find(reply);
    if (received != m_listBodies.end() && !IsTooLarge(reply)) {
        body = std::move(*received);
        const qint64 rest = reply->isReadable() ? reply->bytesAvailable() : 0;
        if (body.size() + rest > MaxListBytes())
            reply->setProperty(kTooLargeProperty, true);
        else if (rest > 0)
            body.append(reply->readAll());
    }
    const int status = StatusOf(reply);
    if (IsTooLarge(reply)) {
        body.clear();
        reportStopped(reply);
    }
    emit postFinish(status, body);
    release(reply);
}

void HttpClient::httpErrorSlot(QNetworkReply::NetworkError err)
{
    emit httpError(err);
}

bool HttpClient::writeToFile(QNetworkReply* reply)
{
    const qint64 available = reply->isReadable() ? reply->bytesAvailable() : 0;
    if (available <= 0)
        return true;
    if (m_fileFailed) {
        Discard(reply);
        return false;
    }
    // Counted before anything is written: the file never grows past the cap.
    if (m_fileBytes + available > MaxDownloadBytes()) {
        Discard(reply);
        cutOff(reply);
        return false;
    }
    const QByteArray bytes = reply->read(available);
    m_fileBytes += bytes.size();
    return m_file->write(bytes) == bytes.size();
}

void HttpClient::postReadyRead()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    if (reply != m_fileReply || m_file == nullptr) {
        Discard(reply);
        return;
    }
    if (!writeToFile(reply) && !m_fileFailed) {
        m_fileFailed = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

void HttpClient::postFileFinishSlot()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    int status = StatusOf(reply);
    if (reply == m_fileReply && m_file != nullptr) {
        if (!writeToFile(reply))
            m_fileFailed = true;
        if (!m_file->flush())
            m_fileFailed = true;
        m_file->close();
        delete m_file;
        m_file = nullptr;
        m_fileReply = nullptr;
        if (m_fileFailed) {
            status = 0;
            reportStopped(reply);
        }
    }
    emit postfileFinish(status);
    release(reply);
}

void HttpClient::postDownloadProgress(qint64 bytesRead, qint64 totalBytes)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply != nullptr && IsTooLarge(reply))
        return;
    // A reply without a length announces none; the network layer's closing report (the bytes
    // received as their own total) is not a percentage of anything.
    if (bytesRead <= 0 || totalBytes <= 0)
        return;
    if (reply != nullptr && !reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        return;
    const qint64 percent = bytesRead >= totalBytes ? 100 : bytesRead * 100 / totalBytes;
    emit postProgress(static_cast<int>(percent));
}
