#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <functional>
#include <memory>

class QSslServer;
class QSslSocket;

namespace korvane::testing {

// A throw-away certificate authority and a server certificate it signed for "localhost" and
// 127.0.0.1, made afresh for each test run so no key ever leaves the process.
struct ThrowAwayTls
{
    QSslCertificate authority;
    QSslCertificate serverCertificate;
    QSslKey serverKey;

    static ThrowAwayTls create();
    // A client configuration that trusts only this authority (peer checks stay on).
    QSslConfiguration clientConfiguration() const;
};

// A local HTTPS server on 127.0.0.1 for tests of clients. Each request (head and body read
// whole) goes to the responder, which answers with the raw bytes of the response, or with
// nothing to leave the client waiting. The server runs on the test's own event loop.
class TlsTestServer : public QObject
{
public:
    using Responder = std::function<QByteArray(const QByteArray &request)>;

    explicit TlsTestServer(const ThrowAwayTls &tls, Responder responder);
    ~TlsTestServer() override;

    quint16 port() const;
    // "https://localhost:<port>" + path.
    QString url(const QString &path) const;
    // Leaves each connection open after its answer, so that a client waits for the rest of a
    // body the answer declared longer than it sent.
    void keepConnectionsOpen() { m_keepOpen = true; }
    // The heads of the requests received so far.
    const QList<QByteArray> &requests() const { return m_requests; }

    // A complete response with the status line, headers and body.
    static QByteArray response(int status, const QByteArray &reason, const QByteArray &body,
        const QList<QByteArray> &headers = {});

private:
    void serve(QSslSocket *socket);

    Responder m_responder;
    std::unique_ptr<QSslServer> m_server;
    QList<QByteArray> m_requests;
    bool m_keepOpen = false;
};

} // namespace korvane::testing
