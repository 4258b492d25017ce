/*
 * Runs a small HTTPS server on the test's event loop, with certificates made for the occasion.
 * Each accepted connection collects bytes until a request is whole, then passes it to the
 * responder and writes back what that returns. Clients get through the handshake by using the
 * configuration that trusts the same authority.
 */
#include "tls_test_server.h"

#include "support/test_certificates.h"

#include <QSslServer>
#include <QSslSocket>

namespace korvane::testing {

namespace {

// The request's head and, when it declares one, its body, once both arrived.
bool requestComplete(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return false;
    }
    // Lower case, so that the header is found however the client spells it.
    const QByteArray head = buffer.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    // 15 is the length of "content-length:". When this is the last header, no line end follows it
    // in `head`, the computed length turns negative and mid() takes everything to the end.
    const qsizetype length =
        at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
    // The 4 bytes are the blank line: a head of 100 bytes with a declared length of 12 is complete
    // at 116.
    return buffer.size() >= headEnd + 4 + length;
}

} // namespace

ThrowAwayTls ThrowAwayTls::create()
{
    const TestCertificates made = makeTestCertificates();
    // The chain's first certificate is the server's own; value(0) gives a null certificate if none
    // could be read.
    return { QSslCertificate(made.caPem), QSslCertificate::fromData(made.serverChainPem).value(0),
        QSslKey(made.serverKeyPem, QSsl::Ec) };
}

QSslConfiguration ThrowAwayTls::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({ authority });
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

TlsTestServer::TlsTestServer(const ThrowAwayTls &tls, Responder responder)
    : m_responder(std::move(responder))
    , m_server(std::make_unique<QSslServer>())
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain({ tls.serverCertificate, tls.authority });
    configuration.setPrivateKey(tls.serverKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    m_server->setSslConfiguration(configuration);
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            serve(static_cast<QSslSocket *>(socket));
        }
    });
    // No port is given, so the system picks a free one, which port() reports.
    m_server->listen(QHostAddress::LocalHost);
}

TlsTestServer::~TlsTestServer() = default;

quint16 TlsTestServer::port() const
{
    return m_server->serverPort();
}

QString TlsTestServer::url(const QString &path) const
{
    return QStringLiteral("https://localhost:%1%2").arg(port()).arg(path);
}

void TlsTestServer::serve(QSslSocket *socket)
{
    socket->setParent(this);
    // Each connection has its own buffer, kept alive by the handler below, because a request may
    // arrive in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!requestComplete(*buffer)) {
            return;
        }
        m_requests.append(buffer->left(buffer->indexOf("\r\n\r\n")));
        const QByteArray answer = m_responder(*buffer);
        // The next request on a connection left open starts from an empty buffer.
        buffer->clear();
        if (!answer.isEmpty()) {
            socket->write(answer);
            if (!m_keepOpen) {
                // Closes only after the pending bytes are written.
                socket->disconnectFromHost();
            }
        }
    });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

QByteArray TlsTestServer::response(
    int status, const QByteArray &reason, const QByteArray &body, const QList<QByteArray> &headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray &header : headers) {
        text += header + "\r\n";
    }
    // A chunked body marks its own end, so it gets no length; the caller passes it already
    // chunked.
    if (!headers.join('\n').toLower().contains("transfer-encoding")) {
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    text += "Connection: close\r\n\r\n" + body;
    return text;
}

} // namespace korvane::testing
