#pragma once
// A small HTTPS server on 127.0.0.1 for the tests of the HTTPS client and the cloud firmware
// pages. It runs in the test's own thread and event loop (a QTcpServer whose connections are
// QSslSockets that start server encryption), binds port 0 and publishes its origin. It answers
// each path with the response set for it (404 for any other path), one request per connection,
// and records every request it read.
//
// The certificates are made at build time (CMake, openssl req -x509): "trusted" for CN and
// subjectAltName 127.0.0.1, which the tests trust; "untrusted", the same names with another key,
// which they do not; "wrongname", trusted but issued for another host name.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

struct KzHttpResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers
    bool contentLength = true; // false: no length announced, the end of the connection ends the body
    bool silent = false;       // read the request, never answer
    int pieceSize = 0;         // > 0: the body goes out in pieces of this size,
    int pieceIntervalMs = 1;   //      one piece every so many milliseconds
    qint64 announcedLength = -1; // >= 0: the Content-Length sent instead of the body's size (a
                                 //   longer one makes a body cut short: the connection closes
                                 //   after the body)
};

struct KzHttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class KzTlsServer : public QTcpServer {
    Q_OBJECT

public:
    enum Certificate { Trusted, Untrusted, WrongName };

    explicit KzTlsServer(Certificate certificate = Trusted);

    // The certificate the tests trust, and the certificate of any kind.
    static QList<QSslCertificate> trustedCertificates();
    static QList<QSslCertificate> certificates(Certificate certificate);

    // Listens on 127.0.0.1, port 0. False (with a warning) when the certificate cannot be read or
    // nothing can listen.
    bool start();
    // "https://127.0.0.1:<port>"
    QString origin() const;
    // origin() + path
    QString url(const QByteArray& path) const;

    void setResponse(const QByteArray& path, const KzHttpResponse& response);
    void clearResponses();

    QList<KzHttpRequest> requests() const { return m_requests; }
    int requestCount(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    // TLS handshakes that failed on the server's side.
    int handshakeFailures() const { return m_handshakeFailures; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void answer(class QSslSocket* socket, const KzHttpRequest& request);

    QSslCertificate m_certificate;
    QSslKey m_key;
    Certificate m_kind;
    QMap<QByteArray, KzHttpResponse> m_responses;
    QList<KzHttpRequest> m_requests;
    int m_handshakeFailures = 0;
};
