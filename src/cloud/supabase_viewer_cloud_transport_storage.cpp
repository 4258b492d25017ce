// Object storage of the transport: the create-once and replacing uploads of the owner's files
// and the bounded download of an object through a signed link.
#include "cloud/supabase_viewer_cloud_transport.h"

#include "base/files.h"
#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/viewer_team_exception.h"

#include <QFile>

namespace korvane {

namespace {

// Goes with upsert false: an object written once is not replaced by this upload, so a cached copy
// stays right.
const QString kImmutableObjectCacheControl = QStringLiteral("31536000, immutable");
// Goes with upsert true, where the content behind a path can change and an old copy would be
// wrong.
const QString kReplaceableObjectCacheControl = QStringLiteral("0");
const QByteArray kBoundedUserAgent = QByteArrayLiteral("KorvaneViewer/1");
constexpr auto kSignedLinkRequestTimeout = std::chrono::seconds(15);

} // namespace

// Uploads and signed links share this bucket, so a storage path means the same object in both.
const QString SupabaseViewerCloudTransport::kProjectBucket =
    QStringLiteral("korvane-project-backups");

// Does its checks and reads the whole file into memory before it returns, so the caller may change
// or remove the file afterwards. A failure in these steps comes back as a failed future, and
// nothing is sent.
QFuture<void> SupabaseViewerCloudTransport::uploadOwnedFile(const QString &contentType,
    const QString &filePath, const QString &storagePath, const QString &cacheControl, bool upsert)
{
    BackendClient::ObjectUpload upload;
    QString token;
    try {
        const BackendUser user = requireUser();
        const auto &session = m_client->auth().currentSession();
        // The token is taken from this session, so it must belong to the user whose id the path is
        // checked against.
        if (!session || session->user.id != user.id) {
            throw ViewerTeamException(ViewerTeamFailure::accountChanged);
        }
        // Stands before the file is opened, so a refused path costs no read.
        requireOwnedStoragePath(storagePath, user.id);
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileException(
                FileFailure::readFailed, QStringLiteral("The file to upload could not be read."));
        }
        upload = BackendClient::ObjectUpload{ kProjectBucket, storagePath, file.readAll(),
            contentType, cacheControl, upsert };
        token = session->accessToken;
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return m_client->uploadObject(upload, token, kUploadTimeout);
}

// True means that this call created the object, false that one was already at the path. A repeat
// after a lost reply thus gives false, not an error.
QFuture<bool> SupabaseViewerCloudTransport::createImmutableObject(
    const QString &contentType, const QString &filePath, const QString &storagePath)
{
    SharedPromise<bool> promise;
    whenFinished(this,
        uploadOwnedFile(contentType, filePath, storagePath, kImmutableObjectCacheControl, false),
        [promise](QFuture<void> done) mutable {
            try {
                // The future is already finished, so this does not block; it is here to rethrow a
                // stored failure into the handlers below.
                done.waitForFinished();
                promise.resolve(true);
            } catch (const BackendStorageFailure &failure) {
                if (failure.statusCode() == u"409") {
                    promise.resolve(false); // already there, and left as it was
                    return;
                }
                promise.fail(std::current_exception());
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

QFuture<void> SupabaseViewerCloudTransport::uploadObject(
    const QString &contentType, const QString &filePath, const QString &storagePath)
{
    return uploadOwnedFile(
        contentType, filePath, storagePath, kReplaceableObjectCacheControl, true);
}

// Works in two steps: the user's token buys a short-lived signed link, then a separate HTTP client
// fetches that link under the byte limit.
QFuture<QByteArray> SupabaseViewerCloudTransport::downloadBounded(
    const QString &storagePath, qint64 byteLimit)
{
    QString token;
    try {
        requireUser();
        // Both ends are allowed: 1 and kMaxBoundedDownloadBytes pass, while 0 and negative values
        // are refused before a link is asked for.
        if (byteLimit < 1 || byteLimit > kMaxBoundedDownloadBytes) {
            throw FormatException(QStringLiteral("Invalid Cloud preview download limit."));
        }
        if (!m_storageHttpClientFactory) {
            throw StateFailure(QStringLiteral("No storage client is configured."));
        }
        token = m_client->auth().currentSession()->accessToken;
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
    SharedPromise<QByteArray> promise;
    whenFinished(this,
        m_client->signObjectLink(
            kProjectBucket, storagePath, kSignedLinkSeconds, token, kSignedLinkRequestTimeout),
        [this, promise, byteLimit](QFuture<QString> signedLink) mutable {
            try {
                // result() rethrows a failure of the signing call, which the outer catch passes to
                // the promise.
                const QUrl url = m_client->storageAddressOf(signedLink.result());
                // The address is built from a server reply, so a link that is not https or has no
                // host is refused before any request.
                if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
                    throw FormatException(QStringLiteral("Invalid Cloud preview download URL."));
                }
                // The transport may have been closed while the link was being signed; no download
                // is started then.
                if (m_closed) {
                    throw StateFailure(QStringLiteral("Korvane Cloud window is closed."));
                }
                // The link carries its own signature: no key or token goes with it.
                BoundedGetRequest request;
                request.url = url;
                request.userAgent = kBoundedUserAgent;
                request.byteLimit = byteLimit;
                request.statusFailurePrefix = QStringLiteral("Cloud preview download failed (");
                request.exceedsLimitText = QStringLiteral("Cloud preview exceeds its byte limit.");
                // Each download gets its own client. The handler holds the shared pointer, which
                // keeps the client alive until the reply is in.
                std::shared_ptr<BoundedHttpGet> client = m_storageHttpClientFactory();
                whenFinished(this, client->get(request),
                    [promise, client](QFuture<QByteArray> done) mutable {
                        // Closed before the result is read, so that it happens after a failed
                        // download as well.
                        client->close();
                        try {
                            promise.resolve(done.result());
                        } catch (...) {
                            promise.fail(std::current_exception());
                        }
                    });
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

} // namespace korvane
