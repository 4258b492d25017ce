/*
 * Supplies a picture's bytes from a verified local file or, failing that, from a checked download
 * that is then cached. The steps are chained with whenFinished on the given context, and both ways
 * settle one shared promise whose future the caller already holds. Account lookup is a separate
 * step that throws directly instead of failing a future.
 */
#include "cloud/previews/cloud_picture_loading.h"

#include "base/service_failures.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/previews/viewer_cloud_preview_files.h"
#include "cloud/supabase_viewer_cloud_transport.h"

namespace korvane {

ViewerCloudAccount requireCloudPictureAccount(
    const SupabaseViewerCloudTransport &transport, bool disposed)
{
    // This comes before the account test, so a closed transport reports unavailable even when
    // nobody is signed in.
    if (disposed || transport.isClosed()) {
        throw ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
    }
    const std::optional<ViewerCloudAccount> account = transport.account();
    if (!account) {
        throw StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."));
    }
    return *account;
}

ViewerCloudPreviewJpegCheck defaultPreviewJpegCheck()
{
    return [](const QByteArray &bytes) { return validateViewerCloudPreviewJpeg(bytes); };
}

QFuture<QByteArray> loadCloudPicture(QObject *context, SupabaseViewerCloudTransport &transport,
    const CloudPictureSource &source, ViewerCloudPreviewJpegCheck check)
{
    SharedPromise<QByteArray> promise;
    // Everything is captured by value except the transport, which must still exist when the cache
    // read finishes and this runs.
    const auto download = [context, &transport, source, check, promise] {
        // An expected length above the maximum is cut to the maximum here; the bytes received then
        // cannot match it and fail the integrity test below.
        const qint64 limit = qMin(source.byteLength, kMaxCloudPictureBytes);
        whenFinished(context, transport.downloadBounded(source.storagePath, limit),
            [context, source, check, promise](QFuture<QByteArray> done) {
                QByteArray bytes;
                try {
                    bytes = done.result();
                } catch (...) {
                    promise.fail(std::current_exception());
                    return;
                }
                // The lengths are compared first, so the digest is computed only for bytes of the
                // expected size.
                if (bytes.size() != source.byteLength || bytes.size() > kMaxCloudPictureBytes
                    || sha256Hex(bytes) != source.sha256) {
                    promise.fail(FormatException(source.integrityText));
                    return;
                }
                whenFinished(context, check(bytes),
                    [context, source, promise, bytes](QFuture<bool> checked) {
                        // Stays false when the check itself throws, so a failed check and a
                        // negative one both end in the integrity failure.
                        bool valid = false;
                        try {
                            valid = checked.result();
                        } catch (...) {
                        }
                        if (!valid) {
                            promise.fail(FormatException(source.integrityText));
                            return;
                        }
                        // The bytes are verified: a cache that cannot take them costs a later
                        // download, not this picture.
                        whenFinished(context, writeBytesAtomically(source.cacheFile, bytes),
                            [promise, bytes](QFuture<void>) { promise.resolve(bytes); });
                    });
            });
    };
    // The cache is tried first, with the same length, digest and JPEG check that a download must
    // pass; the transport is used only when this gives no bytes.
    whenFinished(context,
        readVerifiedPreviewFile(context, source.cacheFile, source.byteLength, source.sha256, check),
        [promise, download](QFuture<std::optional<QByteArray>> cached) {
            const std::optional<QByteArray> bytes = cached.result();
            if (bytes) {
                promise.resolve(*bytes);
                return;
            }
            download();
        });
    return promise.future();
}

} // namespace korvane
