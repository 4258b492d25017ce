#pragma once

#include "cloud/bounded_http_get.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

namespace korvane {

class SupabaseViewerCloudTransport;

// The waits of an authenticated package download; tests shorten them.
struct ViewerCloudPackageTimeouts
{
    std::chrono::milliseconds connect = std::chrono::seconds(10);
    std::chrono::milliseconds head = std::chrono::seconds(20);
    std::chrono::milliseconds chunkGap = std::chrono::seconds(20);
};

// Where the body of a package download goes: chunk by chunk to the sink (the future then
// gives no bytes), or, without a sink, into the future's bytes.
using ViewerCloudPackageSink = std::function<void(const QByteArray &chunk)>;

inline constexpr qint64 kMaxViewerCloudPackageBytes = 1073741824; // 1 GiB: a revision's limit

// The bounded streaming GET under every package download: no redirects, 200 only, each
// header replacing one of the same name, `requireCurrent` before the request, at the head,
// before each chunk and before the end. Fails with HttpStatusFailure "Cloud package download
// failed (<status>).", FormatException "Cloud package exceeds its byte limit." for a declared
// length or a running total above `limit`, and the client's time-out and network failures.
QFuture<QByteArray> downloadViewerCloudPackageBytes(BoundedHttpGet &client,
    QList<QPair<QByteArray, QByteArray>> headers, qint64 limit,
    std::function<void()> requireCurrent, const QUrl &url, ViewerCloudPackageSink sink = {},
    ViewerCloudPackageTimeouts timeouts = {});

// One object of the signed-in user's bucket, at most `limit` bytes (1..1 GiB), fetched with
// the session's bearer token through the transport's package client. Fails with
// ViewerTeamException signInRequired without a session or during a sign-out, accountChanged
// once the session it started with is gone, FormatException "Invalid Cloud package download
// limit." or "Invalid Cloud package download URL.".
QFuture<QByteArray> downloadPackageObject(SupabaseViewerCloudTransport &transport,
    const QString &objectPath, qint64 limit, ViewerCloudPackageSink sink = {},
    ViewerCloudPackageTimeouts timeouts = {});

// The address of an object of the bucket below the storage endpoint; throws FormatException
// "Invalid Cloud package download URL." for an endpoint that is not plain https or a path
// with an empty, "." or ".." segment.
QUrl viewerCloudPackageObjectUrl(const QUrl &storageEndpoint, const QString &objectPath);

} // namespace korvane
