#pragma once

#include "cloud/qt_backend_http.h"
#include "cloud/realtime/backend_realtime_socket.h"

class QWebSocket;

namespace korvane {

// The realtime link over a WebSocket at <address>/realtime/v1/websocket, with the
// publishable key in the "apikey" header and the connection's TLS settings (certificate
// checks stay on; an https address becomes wss).
class QtBackendRealtimeSocket : public BackendRealtimeSocket
{
    Q_OBJECT

public:
    explicit QtBackendRealtimeSocket(BackendConnection connection, QObject *parent = nullptr);
    ~QtBackendRealtimeSocket() override;

    void open() override;
    void sendText(const QString &text) override;
    void close() override;

    // Messages above this size end the link: the service only sends small notices.
    static constexpr qint64 kMaxIncomingBytes = 64 * 1024;

private:
    void reportClosed();

    BackendConnection m_connection;
    QWebSocket *m_socket;
    bool m_active = false; // between `open` and the one `closed` it ends with
};

} // namespace korvane
