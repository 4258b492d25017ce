#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace korvane {

// One GET of the updater. Redirects are refused (a 3xx is an answer like any other status), the
// TLS settings are the caller's (certificate checks stay on), and every wait has its limit.
struct UpdateHttpGet
{
    QUrl address;
    QByteArray accept; // the "accept" header
    std::optional<QSslConfiguration> tls; // none: the system's trusted authorities
    std::chrono::milliseconds headTimeout{ 6000 }; // connection, request and response head
    std::chrono::milliseconds chunkTimeout{ 6000 }; // to each chunk, the first one included
    std::optional<std::chrono::milliseconds> overallTimeout; // for the whole transfer
};

struct UpdateHttpHead
{
    int status = 0;
    std::optional<qint64> contentLength; // as the response states it
};

// Runs the GET on the calling thread's event loop: `onHead` once the status is known, then
// `onChunk` for each piece of the body as it arrives. When a handler throws, the transfer is
// aborted and the future fails with what it threw; a time-out fails with TimeoutFailure and a
// broken connection with NetworkFailure. The client is closed on every path.
QFuture<void> runUpdateHttpGet(const UpdateHttpGet &get,
    std::function<void(const UpdateHttpHead &)> onHead,
    std::function<void(const QByteArray &)> onChunk);

} // namespace korvane
