#pragma once

#include "base/failure.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

namespace korvane {

// A storage download answered with a status other than 200; keeps the status and the address
// (a signed address carries no secret beyond its own short-lived token).
class HttpStatusFailure : public Failure
{
public:
    HttpStatusFailure(int status, QUrl url, QString message)
        : Failure(std::move(message))
        , m_status(status)
        , m_url(std::move(url))
    {
    }

    int status() const noexcept { return m_status; }
    const QUrl &url() const noexcept { return m_url; }

private:
    int m_status;
    QUrl m_url;
};

// One GET of a storage object whose size is bounded before it is read: the previews' and card
// images' signed-link downloads and the package downloads use it with their own limits,
// time-outs and texts.
struct BoundedGetRequest
{
    QUrl url; // absolute, https
    QList<QPair<QByteArray, QByteArray>> headers; // each replaces a header of the same name
    QByteArray userAgent;
    qint64 byteLimit = 0; // at least 1
    // From the start until the request has gone out (the connection included), from then
    // until the response head, and the longest gap between two body chunks.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds headTimeout = std::chrono::seconds(15);
    std::chrono::milliseconds chunkTimeout = std::chrono::seconds(15);
    // Throws when the download no longer belongs to the session that started it; runs before
    // the request, at the response head, before each chunk and before the bytes are given.
    std::function<void()> requireCurrent;
    // The running total and the declared length (-1 when the server declared none).
    std::function<void(qint64 received, qint64 declared)> progress;
    // When set, each chunk goes here as it arrives instead of into the result, which is then
    // empty, so that a large object never lies in memory whole; a sink that throws fails the
    // download.
    std::function<void(const QByteArray &chunk)> sink;
    // The failure texts: the status text is prefix + status + ")."; the limit text is used
    // for a declared length or a running total above the limit.
    QString statusFailurePrefix = QStringLiteral("Download failed (");
    QString exceedsLimitText = QStringLiteral("Download exceeds its byte limit.");
};

// The bounded GET: redirects are never followed (a 3xx is a status failure), a status other
// than 200 fails with HttpStatusFailure, a length above the limit with FormatException, a
// time-out with TimeoutFailure and a broken connection with NetworkFailure. Every failure
// aborts the request first. Tests put an in-process fake in its place.
class BoundedHttpGet
{
public:
    virtual ~BoundedHttpGet() = default;

    virtual QFuture<QByteArray> get(const BoundedGetRequest &request) = 0;
    // Aborts every download in flight (they fail) and refuses new ones.
    virtual void close() = 0;
};

} // namespace korvane
