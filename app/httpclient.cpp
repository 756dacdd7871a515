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

int StatusOf(const QNetworkReply* reply)
{
    if (reply->property(kTooLargeProperty).toBool())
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
        connect(reply, &QNetworkReply::finished, this, &HttpClient::postFinishSlot);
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
        m_fileFailed = false;
        reply = m_manager->get(request);
        m_fileReply = reply;
        connect(reply, &QNetworkReply::finished, this, &HttpClient::postFileFinishSlot);
        connect(reply, &QNetworkReply::readyRead, this, &HttpClient::postReadyRead);
    }
    m_reply = reply;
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
    reply->deleteLater();
    if (m_reply == reply)
        m_reply = nullptr;
}

void HttpClient::postFinishSlot()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    const int status = StatusOf(reply);
    QByteArray body;
    if (!reply->property(kTooLargeProperty).toBool() && reply->isReadable())
        body = reply->read(kMaxListBytes);
    emit postFinish(status, body);
    release(reply);
}

void HttpClient::httpErrorSlot(QNetworkReply::NetworkError err)
{
    emit httpError(err);
}

void HttpClient::postReadyRead()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr || reply != m_fileReply || m_file == nullptr)
        return;
    const QByteArray bytes = reply->readAll();
    if (m_fileFailed || bytes.isEmpty())
        return;
    if (m_file->write(bytes) != bytes.size()) {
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
        const QByteArray rest = reply->isReadable() ? reply->readAll() : QByteArray();
        if (!m_fileFailed && !rest.isEmpty() && m_file->write(rest) != rest.size())
            m_fileFailed = true;
        if (!m_file->flush())
            m_fileFailed = true;
        m_file->close();
        delete m_file;
        m_file = nullptr;
        m_fileReply = nullptr;
        if (m_fileFailed)
            status = 0;
    }
    emit postfileFinish(status);
    release(reply);
}

void HttpClient::postDownloadProgress(qint64 bytesRead, qint64 totalBytes)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply != nullptr && !reply->property(kTooLargeProperty).toBool()) {
        const qint64 limit = reply == m_fileReply ? kMaxDownloadBytes : kMaxListBytes;
        if (bytesRead > limit || totalBytes > limit) {
            reply->setProperty(kTooLargeProperty, true);
            if (reply == m_fileReply)
                m_fileFailed = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
    }
    // A reply without a length announces none; the network layer's closing report (the bytes
    // received as their own total) is not a percentage of anything.
    if (bytesRead <= 0 || totalBytes <= 0)
        return;
    if (reply != nullptr && !reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        return;
    const qint64 percent = bytesRead >= totalBytes ? 100 : bytesRead * 100 / totalBytes;
    emit postProgress(static_cast<int>(percent));
}
