// The backend exchange over real sockets: a local TLS server with a throw-away authority
// answers, and a reply bounded by its request stops at the bound.
#include "cloud/qt_backend_http.h"

#include "cloud_await.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

namespace korvane::qt_backend_http_socket_test {

using namespace korvane::testing;

TEST(QtBackendHttpSocket, ABoundedReplyStopsAtItsBound)
{
    const ThrowAwayTls tls = ThrowAwayTls::create();
    const QByteArray image(4096, 'p');
    TlsTestServer server(tls, [&image](const QByteArray &) {
        return TlsTestServer::response(
            200, "OK", image, { "Content-Type: application/octet-stream" });
    });
    QtBackendHttp http(BackendConnection{
        QUrl(server.url(QString())), QStringLiteral("key"), tls.clientConfiguration() });
    BackendHttpRequest request;
    request.path = QStringLiteral("/functions/v1/plan");
    const BackendHttpReply whole = await(http.send(request));
    EXPECT_EQ(whole.body, image);
    EXPECT_EQ(whole.contentType, QByteArrayLiteral("application/octet-stream"));

    for (const qint64 bound :
        { qint64(1), qint64(100), qint64(4095), qint64(4096), qint64(4097) }) {
        SCOPED_TRACE(bound);
        request.maxReplyBytes = bound;
        const BackendHttpReply reply = await(http.send(request));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, image.left(bound));
    }
}

} // namespace korvane::qt_backend_http_socket_test
