#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>

namespace korvane {

// One request to the backend, addressed by its path under the backend's address.
struct BackendHttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QString path; // "/auth/v1/token"
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The whole exchange must end within this time, else the call fails with TimeoutFailure.
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    // When above 0: the reply's body holds at most this many bytes; a longer answer is cut
    // there and its transfer stopped, so an answer is never read whole before it is checked.
    qint64 maxReplyBytes = 0;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                return value;
            }
        }
        return {};
    }
};

// What the backend answered, whatever the status.
struct BackendHttpReply
{
    int status = 0;
    QByteArray body;
    QByteArray contentType; // as the answer's Content-Type header gave it; empty without one
    QByteArray retryAfter; // as the answer's Retry-After header gave it; empty without one
};

// The exchange with the backend: every request carries the publishable key. A request that
// gets no answer fails with TimeoutFailure or NetworkFailure (connection, TLS, or
// httpProtocol for a malformed answer or a redirect, which is never followed); any answer,
// an error status included, is a reply. Tests put an in-process fake in its place.
class BackendHttp
{
public:
    virtual ~BackendHttp() = default;

    virtual QFuture<BackendHttpReply> send(const BackendHttpRequest &request) = 0;
    // Aborts every request in flight (they fail with NetworkFailure) and refuses new ones.
    virtual void close() = 0;
    // The backend's address, to resolve the addresses it hands out (signed links); none for
    // an exchange that has no address.
    virtual QUrl address() const { return {}; }
    // The headers every request of the backend carries (its publishable key), for requests
    // sent past this exchange, such as package downloads.
    virtual QList<QPair<QByteArray, QByteArray>> standardHeaders() const { return {}; }
};

} // namespace korvane
