/*
 * Connects the revision download to the segment transfer: the function built here decodes the
 * manifest against its revision row, starts the rebuild and drops the resulting path, leaving only
 * success or failure.
 */
#include "transfer/korvane_segmented_revision.h"

#include "base/json.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_backup.h"

namespace korvane {

ViewerCloudRevisionDownload::SegmentedDownload korvaneSegmentedRevisionDownload(
    QObject *context, KorvaneSegmentFetch fetch)
{
    return [context, fetch = std::move(fetch)](const ViewerCloudBackup &revision,
               const QByteArray &manifest, const QString &outputFile,
               std::function<void()> requireCurrent, const QString &segmentFolder) {
        try {
            // Filled by position: four of the five fields are strings, so a swapped pair would
            // still compile.
            const KorvaneSegmentPlan plan = KorvaneSegmentPlan::decode(parseJson(manifest),
                { revision.byteLength, revision.storagePath, revision.userId, revision.projectId,
                    revision.sha256 });
            return QFuture<void>(KorvaneSegmentTransfer::download(
                context, segmentFolder, fetch, outputFile, plan, std::move(requireCurrent)));
        } catch (...) {
            return failedFuture<void>(std::current_exception());
        }
    };
}

void useSegmentTransfer(ViewerCloudRevisionDownload &download)
{
    // Both arguments refer to `download` itself, so the function must not run after that object is
    // gone.
    download.setSegmentedDownload(korvaneSegmentedRevisionDownload(
        &download, [&download](const QString &path, qint64 byteCount) {
            return download.downloadObject(path, byteCount);
        }));
}

} // namespace korvane
