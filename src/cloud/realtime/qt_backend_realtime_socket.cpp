/*
 * Carries the realtime text link over one QWebSocket that is reused for each `open`. Its signals
 * are passed on, and both a disconnect and an error go through reportClosed, where m_active turns
 * them into a single `closed` per `open`.
 */
#include "cloud/realtime/qt_backend_realtime_socket.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace korvane {

namespace {

QUrl realtimeUrlOf(QUrl address)
{
    // Only http becomes ws; every other scheme becomes wss.
    address.setScheme(address.scheme() == u"http" ? QStringLiteral("ws") : QStringLiteral("wss"));
    QString path = address.path();
    // Trailing slashes would double up with the suffix: "/base/" becomes "/base" and then
    // "/base/realtime/v1/websocket".
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    address.setPath(path + QStringLiteral("/realtime/v1/websocket"));
    address.setQuery(QString());
    address.setFragment(QString());
    return address;
}

} // namespace

QtBackendRealtimeSocket::QtBackendRealtimeSocket(BackendConnection connection, QObject *parent)
    : BackendRealtimeSocket(parent)
    , m_connection(std::move(connection))
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    m_socket->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    if (m_connection.tls) {
        m_socket->setSslConfiguration(*m_connection.tls);
    }
    connect(m_socket, &QWebSocket::connected, this, &BackendRealtimeSocket::opened);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &BackendRealtimeSocket::textReceived);
    connect(m_socket, &QWebSocket::disconnected, this, &QtBackendRealtimeSocket::reportClosed);
    // A link that fails while connecting (refused, TLS) may end without `disconnected`.
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        &QtBackendRealtimeSocket::reportClosed);
}

void QtBackendRealtimeSocket::reportClosed()
{
    if (!m_active) {
        return;
    }
    // Cleared before the signal, so a handler that opens the socket again does not have its new
    // m_active overwritten.
    m_active = false;
    Q_EMIT closed();
}

QtBackendRealtimeSocket::~QtBackendRealtimeSocket()
{
    // Disconnected first, so that aborting sends no `closed` from an object being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

void QtBackendRealtimeSocket::open()
{
    QNetworkRequest request(realtimeUrlOf(m_connection.address));
    request.setRawHeader(QByteArrayLiteral("apikey"), m_connection.publishableKey.toUtf8());
    // Set before connecting, or a failure during the call would go unreported.
    m_active = true;
    m_socket->open(request);
}

void QtBackendRealtimeSocket::sendText(const QString &text)
{
    m_socket->sendTextMessage(text);
}

void QtBackendRealtimeSocket::close()
{
    m_socket->close();
}

} // namespace korvane
