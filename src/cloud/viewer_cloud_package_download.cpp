/*
 * Fetches one object of the package bucket with an authenticated GET of bounded size.
 * `downloadPackageObject` checks the session, the limit and the object path in that order, then
 * passes the address, the bearer header and a session check to `downloadViewerCloudPackageBytes`,
 * which fills in one request for the bounded client. The session check is a closure over the user
 * id, access token and session generation of the start, so a transfer ends with accountChanged
 * when the check finds one of them different. Problems found before the request come back as a
 * failed future, not as a throw.
 */
#include "cloud/viewer_cloud_package_download.h"

#include "base/failure.h"
#include "base/service_failures.h"
#include "cloud/backend_client.h"
#include "cloud/cloud_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_team_exception.h"

#include <QPointer>

namespace korvane {

namespace {

const char *const kPackageBucket = "korvane-project-backups";

[[noreturn]] void refusePackageUrl()
{
    throw FormatException(QStringLiteral("Invalid Cloud package download URL."));
}

void requireValidPackageLimit(qint64 limit)
{
    // Both ends are allowed: 1 and 1073741824 pass, 0 and 1073741825 throw.
    if (limit < 1 || limit > kMaxViewerCloudPackageBytes) {
        throw FormatException(QStringLiteral("Invalid Cloud package download limit."));
    }
}

// The check that this download still belongs to the session it started with.
std::function<void()> packageCurrencyCheck(
    SupabaseViewerCloudTransport &transport, QString userId, QString accessToken)
{
    const quint64 generation = transport.sessionGeneration();
    // The closure outlives this call, so it holds copies of the id and token and a QPointer, which
    // reads as null once the transport is destroyed; the check then throws instead of touching a
    // dead object.
    return [transport = QPointer(&transport), userId, accessToken, generation] {
        if (!transport || transport->isClosed() || transport->isSignOutInProgress()
            || transport->sessionGeneration() != generation) {
            throw ViewerTeamException::accountChanged();
        }
        const auto &session = transport->client().auth().currentSession();
        const std::optional<ViewerCloudAccount> account = transport->account();
        // The token's text is compared as well as the id, so a renewed token for the same user
        // also counts as a changed session.
        if (!session || session->accessToken != accessToken || !account || account->id != userId) {
            throw ViewerTeamException::accountChanged();
        }
    };
}

// The backend's storage service: its address followed by "/storage/v1".
QUrl storageEndpointOf(BackendClient &client)
{
    QUrl endpoint = client.http().address();
    QString path = endpoint.path();
    // An address ending in "/" would otherwise give "//storage/v1"; a path of "/" is cut to
    // nothing and becomes "/storage/v1".
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    endpoint.setPath(path + QStringLiteral("/storage/v1"));
    return endpoint;
}

} // namespace

QUrl viewerCloudPackageObjectUrl(const QUrl &storageEndpoint, const QString &objectPath)
{
    // The result starts as a copy of the endpoint, so user info, a query or a fragment would be
    // carried into every object's address.
    if (storageEndpoint.scheme() != QStringLiteral("https") || storageEndpoint.host().isEmpty()
        || !storageEndpoint.userInfo().isEmpty() || storageEndpoint.hasQuery()
        || storageEndpoint.hasFragment()) {
        refusePackageUrl();
    }
    QStringList segments;
    for (const QString &segment : storageEndpoint.path().split(u'/', Qt::SkipEmptyParts)) {
        segments.append(segment);
    }
    segments << QStringLiteral("object") << QString::fromLatin1(kPackageBucket);
    // Unlike the endpoint's path above, empty parts are kept here, so "", "/a" and "a//b" are
    // refused instead of being quietly shortened to another object's name.
    for (const QString &segment : objectPath.split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..") {
            refusePackageUrl();
        }
        segments.append(segment);
    }
    QUrl url = storageEndpoint;
    QString path;
    // Each segment is encoded by itself, so a "?" or "#" in a name stays part of the name. With
    // the endpoint path "/storage/v1", the object "u1/a b" ends in
    // "/object/korvane-project-backups/u1/a%20b".
    for (const QString &segment : segments) {
        path += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    // The path is already encoded; the default mode of setPath would encode the percent signs
    // again and turn "%20" into "%2520".
    url.setPath(path, QUrl::StrictMode);
    if (!url.isValid()) {
        refusePackageUrl();
    }
    return url;
}

QFuture<QByteArray> downloadViewerCloudPackageBytes(BoundedHttpGet &client,
    QList<QPair<QByteArray, QByteArray>> headers, qint64 limit,
    std::function<void()> requireCurrent, const QUrl &url, ViewerCloudPackageSink sink,
    ViewerCloudPackageTimeouts timeouts)
{
    // Only the lower bound is checked here; the 1 GiB ceiling is applied by
    // `downloadPackageObject`.
    if (limit < 1) {
        return failedFuture<QByteArray>(
            FormatException(QStringLiteral("Invalid Cloud package download limit.")));
    }
    BoundedGetRequest request;
    request.url = url;
    request.headers = std::move(headers);
    request.userAgent = QByteArrayLiteral("KorvaneViewer");
    request.byteLimit = limit;
    request.connectTimeout = timeouts.connect;
    request.headTimeout = timeouts.head;
    request.chunkTimeout = timeouts.chunkGap;
    request.requireCurrent = std::move(requireCurrent);
    request.sink = std::move(sink);
    request.statusFailurePrefix = QStringLiteral("Cloud package download failed (");
    request.exceedsLimitText = QStringLiteral("Cloud package exceeds its byte limit.");
    return client.get(request);
}

QFuture<QByteArray> downloadPackageObject(SupabaseViewerCloudTransport &transport,
    const QString &objectPath, qint64 limit, ViewerCloudPackageSink sink,
    ViewerCloudPackageTimeouts timeouts)
{
    try {
        if (transport.isSignOutInProgress()) {
            throw ViewerTeamException(ViewerTeamFailure::signInRequired);
        }
        const BackendUser user = transport.requireUser();
        const auto &session = transport.client().auth().currentSession();
        if (!session || session->accessToken.isEmpty()) {
            throw ViewerTeamException(ViewerTeamFailure::signInRequired);
        }
        // Checked after the session, so a signed-out caller gets signInRequired even when the
        // limit or path is wrong too.
        requireValidPackageLimit(limit);
        const QUrl endpoint = storageEndpointOf(transport.client());
        const QUrl url = viewerCloudPackageObjectUrl(endpoint, objectPath);
        QList<QPair<QByteArray, QByteArray>> headers = transport.client().http().standardHeaders();
        headers.append({ QByteArrayLiteral("Authorization"),
            QByteArrayLiteral("Bearer ") + session->accessToken.toUtf8() });
        return downloadViewerCloudPackageBytes(transport.storageHttpClient(), std::move(headers),
            limit, packageCurrencyCheck(transport, user.id, session->accessToken), url,
            std::move(sink), timeouts);
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
}

} // namespace korvane
