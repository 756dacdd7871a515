#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslCertificate>
#include <QString>

class QFile;
class QNetworkAccessManager;

// The HTTPS client of the cloud firmware pages, on one QNetworkAccessManager; it works in the GUI
// thread's event loop and reports through four signals. Two kinds of exchange:
//   mode 0, list request: POST with an empty body and the headers "Content-Type:
//           application/json;charset=utf-8" and "Accept: application/json"; the whole reply body
//           is handed over by postFinish at the end;
//   mode 1, download: GET whose body is streamed into a new file `dir`/`fileName` while it
//           arrives; postfileFinish follows once the file is closed.
// The client shows nothing and decides nothing: status checks, parsing and renaming are the
// owner's. A failed exchange emits httpError first, then its finishing signal with status 0 (no
// HTTP response) or the HTTP status that arrived.
//
// Safety: only https URLs are requested, and redirects are followed only to https URLs (at most
// five). The server's certificate chain is always verified against the trusted certificates, and
// its name against the URL's host; verification is never switched off. An exchange that moves no
// byte for transferTimeout() ends as a network failure. An exchange that ends with a network-level
// error (a refused or cut connection, a time-out, a body cut short of its announced length, a
// failed TLS handshake) reports status 0 even when an HTTP status had arrived: a partial list or
// file never passes as complete. HTTP error statuses (404, 500, ...) are reported as they are.
//
// Size caps: a list reply may bring at most maxListBytes(), a download maxDownloadBytes(). A reply
// that announces a longer body is aborted as soon as its headers arrive, before any of the body
// is kept; one without a length is counted as it is read and aborted before a byte past the cap
// is kept or written. Either ends with status 0 (and an empty body); so does a download whose
// file could not be written. The network layer buffers at most kReadBufferBytes of a reply.
// After a failed download the file holds what was written before the failure (never more than
// the cap); the owner removes it.
//
// One download at a time: a new download, or abortDownload(), abandons the running one without
// any signal and removes its partly written file. List requests run beside a download.
class HttpClient : public QObject {
    Q_OBJECT

public:
    enum Mode { ListRequest = 0, Download = 1 };

    // The most bytes a list reply and a download may bring.
    static constexpr qint64 kMaxListBytes = 4LL * 1024 * 1024;
    static constexpr qint64 kMaxDownloadBytes = 64LL * 1024 * 1024;
    // The most bytes of one reply the network layer holds before the client reads them.
    static constexpr qint64 kReadBufferBytes = 256LL * 1024;
    // How long an exchange may stay without moving a byte before it fails.
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    HttpClient();
    // Aborts every exchange still running without a signal; a download's file is closed and
    // stays on disk as far as it was written.
    ~HttpClient() override;

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts one exchange (mode 0 or 1) and returns at once. `dir` and `fileName` are used by
    // mode 1: the folder is made when missing, an older file of the name is removed and a new
    // one created; when it cannot be created, or `fileName` is not a plain file name, nothing is
    // requested and no signal follows. A URL that is not https is not requested: httpError and
    // the finishing signal (status 0) follow from the event loop.
    void request(int mode, const QString& url, QString dir, QString fileName);

    // True while a download runs.
    bool isDownloading() const { return m_file != nullptr; }

    // Abandons the running download, if any: no signal follows, its file is removed.
    void abortDownload();

    // The certificates every client trusts instead of the system's (an empty list: the system's
    // own). Tests trust the certificate of their local server this way.
    static void setCaCertificates(const QList<QSslCertificate>& certificates);
    // The time an exchange may stay without progress (tests shorten it); 0 or less restores
    // kDefaultTransferTimeoutMs.
    static void setTransferTimeout(int milliseconds);
    static int transferTimeout();
    // The size caps of every client (tests make them smaller); 0 or less restores kMaxListBytes
    // or kMaxDownloadBytes.
    static void setSizeLimits(qint64 maxListBytes, qint64 maxDownloadBytes);
    static qint64 maxListBytes();
    static qint64 maxDownloadBytes();

signals:
    // A list request ended; `response` is the whole body (valid during the emission only).
    void postFinish(int statusCode, QByteArray& response);
    // A download ended and its file is closed.
    void postfileFinish(int statusCode);
    // The running exchange met a network error.
    void httpError(QNetworkReply::NetworkError err);
    // Bytes received so far, in percent (0 to 100) of the announced total; nothing when the
    // reply announces no length.
    void postProgress(int progress);

private slots:
    void postFinishSlot();
    void listReadyRead();
    void headersArrived();
    void httpErrorSlot(QNetworkReply::NetworkError err);
    void postReadyRead();
    void postFileFinishSlot();
    void postDownloadProgress(qint64 bytesRead, qint64 totalBytes);

private:
    // Schedules the reply's deletion and forgets it.
    void release(QNetworkReply* reply);
    // Marks the reply as cut off for its size (status 0, no body) and aborts it from the event
    // loop; nothing more of it is kept or written.
    void cutOff(QNetworkReply* reply);
    // At the end of a reply that the client stopped (too large, file not written): emits the
    // error that its abort would have raised, when the reply ended before the abort could.
    void reportStopped(const QNetworkReply* reply);
    // The cap of the reply's kind: the download's or the list's.
    qint64 limitOf(const QNetworkReply* reply) const;
    // Writes what the download's reply has available into m_file, unless that would take the
    // file past the cap (then the reply is cut off). False when the bytes were not written.
    bool writeToFile(QNetworkReply* reply);
    // Reports a request that was not sent because of its URL.
    void refuse(int mode);
    void redirected(QNetworkReply* reply, const QUrl& url);

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply; // the reply of the latest request
    QFile* m_file;          // the target file of the running download
    QNetworkReply* m_fileReply; // the reply that writes into m_file
    qint64 m_fileBytes;     // the bytes written into m_file
    bool m_fileFailed;      // a write into m_file failed, or the download grew too large
    QHash<QNetworkReply*, QByteArray> m_listBodies; // what each running list request received
};
