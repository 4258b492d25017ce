/*
 * Builds a card preview from one revision's package: the ids of the captures left after archiving,
 * and a cover from the first usable photo. A load is a chain of futures, from loadProjectedPreview
 * through openPackage to walkPhotos, and the callbacks share one Run that they keep alive. Once a
 * Run exists, its outcomes go through finish, which closes the scope, disposes an opened package
 * and only then settles the promise. The scope is checked again after waits, because the account
 * may have changed in the meantime.
 */
#include "cloud/previews/viewer_cloud_projected_preview.h"

#include "base/failure.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/library/viewer_folder_archive.h"
#include "cloud/previews/viewer_project_covers.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_account.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/viewer_project_package.h"
#include "model/viewer_source_store.h"

#include <QFileInfo>

namespace korvane {

namespace {

// The match is exact and case-sensitive. A capture of another type still counts as visible; it is
// just not tried as a cover.
bool isCoverMediaType(const QString &mediaType)
{
    return mediaType == u"image/jpeg" || mediaType == u"image/png" || mediaType == u"image/webp";
}

// Captures hidden by the archive, and in an inbox project those whose drawing was never saved.
QList<const ViewerCapture *> visibleCapturesOf(const ViewerProjectPackage &package,
    const QSet<QString> &archivedFolderIds, const QSet<QString> &archivedPhotoIds)
{
    QList<KorvaneCapture> records;
    for (const ViewerCapture &capture : package.captures) {
        records.append(capture.capture);
    }
    const ViewerProjectArchiveProjection projection = viewerProjectArchiveProjection(
        package.folders, records, archivedFolderIds, archivedPhotoIds);
    // These pointers lead into package.captures, so they hold only while the caller keeps the
    // package alive and its list unchanged.
    QList<const ViewerCapture *> visible;
    for (const ViewerCapture &capture : package.captures) {
        if (projection.excludedCaptureIds.contains(capture.capture.id)) {
            continue;
        }
        // In an inbox project revision 0 is dropped and revision 1 kept; elsewhere the revision
        // does not matter.
        if (package.project.isInbox && capture.capture.document.revision < 1) {
            continue;
        }
        visible.append(&capture);
    }
    return visible;
}

} // namespace

// State of one load. While result is empty the load answers with none; it is filled only after the
// opened package has been matched to the revision.
struct ViewerCloudProjectedPreviewLoader::Run
{
    ViewerCloudBackup revision;
    QSet<QString> archivedFolderIds;
    QSet<QString> archivedPhotoIds;
    std::shared_ptr<ViewerCloudLibraryLoadScope> scope;
    SharedPromise<std::optional<ViewerCloudProjectedPreview>> promise;
    std::optional<ViewerProjectPackage> package;
    std::optional<ViewerCloudProjectedPreview> result;
    QStringList coverCandidates; // photo files of the visible captures a cover may use
};

// The transport and the downloads are held by reference, not owned, so they must outlive the
// loader.
ViewerCloudProjectedPreviewLoader::ViewerCloudProjectedPreviewLoader(
    SupabaseViewerCloudTransport &transport, ViewerCloudRevisionDownloads &downloads,
    QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_downloads(downloads)
    , m_photoReadiness(&ViewerSourceStore::ensure)
{
}

ViewerCloudProjectedPreviewLoader::~ViewerCloudProjectedPreviewLoader()
{
    dispose();
}

// Settles no promise itself: a run still waiting fails at its next scope check and reports that
// through finish.
void ViewerCloudProjectedPreviewLoader::dispose()
{
    for (const auto &scope : m_openScopes) {
        scope->dispose();
    }
    m_openScopes.clear();
}

QFuture<std::optional<ViewerCloudProjectedPreview>>
ViewerCloudProjectedPreviewLoader::loadProjectedPreview(const ViewerCloudBackup &revision,
    const QSet<QString> &archivedFolderIds, const QSet<QString> &archivedPhotoIds,
    bool downloadIfMissing)
{
    using Result = std::optional<ViewerCloudProjectedPreview>;
    // Both account checks come before the Run is made, so these failures leave no scope to close.
    const std::optional<ViewerCloudAccount> account = m_transport.account();
    if (!account) {
        return failedFuture<Result>(ViewerCloudLoadException(ViewerCloudLoadIssue::signInRequired));
    }
    if (revision.userId != account->id) {
        return failedFuture<Result>(
            FormatException(QStringLiteral("Cloud preview belongs to another account.")));
    }
    auto run = std::make_shared<Run>();
    run->revision = revision;
    run->archivedFolderIds = archivedFolderIds;
    run->archivedPhotoIds = archivedPhotoIds;
    run->scope = ViewerCloudLibraryLoadScope::open(m_transport, account->id);
    m_openScopes.insert(run->scope);
    // The cache lookup is wrapped in a ready future so that both ways continue in the same
    // callback.
    const QFuture<QString> packageFile = downloadIfMissing
        ? m_downloads.downloadBackup(revision)
        : QtFuture::makeReadyFuture(m_downloads.cachedPackageFile(revision, *account));
    whenFinished(this, packageFile, [this, run](QFuture<QString> done) {
        // result() rethrows a failed download, and openPackage may throw too; either must reach
        // finish, or the promise would stay unsettled.
        try {
            openPackage(run, done.result());
        } catch (...) {
            finish(run, std::current_exception());
        }
    });
    return run->promise.future();
}

void ViewerCloudProjectedPreviewLoader::openPackage(
    const std::shared_ptr<Run> &run, const QString &packageFile)
{
    const QFileInfo file(packageFile);
    // An empty path, a missing file or a wrong size, say 999 bytes where the revision states 1000,
    // answers none instead of failing, even after a download.
    if (!file.isFile() || file.size() != run->revision.byteLength) {
        finish(run, nullptr);
        return;
    }
    run->scope->requireCurrent();
    // Static, so that the reader outlives the asynchronous open.
    static const KorvaneViewerPackageReader reader;
    whenFinished(
        this, reader.openProgressive(packageFile), [this, run](QFuture<ViewerProjectPackage> done) {
            try {
                // Stored before it is checked, so that finish also disposes a package that turns
                // out not to match.
                run->package = done.result();
                const ViewerProjectPackage &package = *run->package;
                if (package.sha256 != run->revision.sha256
                    || package.project.id != run->revision.projectId) {
                    throw FormatException(QStringLiteral("Cloud preview package does not match."));
                }
                // From here the answer is a preview even if it stays empty: a package with no
                // visible captures gives no ids and no cover, which differs from none.
                run->result = ViewerCloudProjectedPreview{};
                for (const ViewerCapture *capture :
                    visibleCapturesOf(package, run->archivedFolderIds, run->archivedPhotoIds)) {
                    run->result->visibleCaptureIds.append(capture->capture.id);
                    // Visible captures of types JPEG, TIFF and PNG give three ids but two cover
                    // candidates.
                    if (isCoverMediaType(capture->mediaType)) {
                        run->coverCandidates.append(capture->sourcePath);
                    }
                }
                walkPhotos(run, 0);
            } catch (...) {
                finish(run, std::current_exception());
            }
        });
}

// Tries one candidate per call and moves on from the cover's callback. With two candidates that
// both make no cover, the calls run with 0, 1 and 2, and the last ends the load without a cover.
void ViewerCloudProjectedPreviewLoader::walkPhotos(
    const std::shared_ptr<Run> &run, qsizetype candidate)
{
    if (candidate >= run->coverCandidates.size()) {
        finish(run, nullptr);
        return;
    }
    const QString photo = run->coverCandidates[candidate];
    whenFinished(this, m_photoReadiness(photo), [this, run, candidate, photo](QFuture<void> ready) {
        try {
            // A photo that cannot be made ready ends the whole load; only a FormatException from
            // making the cover moves on to the next photo.
            ready.waitForFinished(); // rethrows a failed extraction
            run->scope->requireCurrent();
            // A blank path throws here at once instead of through the future, and the outer catch
            // takes it.
            whenFinished(this, createViewerProjectCoverFromSource(photo),
                [this, run, candidate](QFuture<QByteArray> cover) {
                    try {
                        run->result->coverJpeg = cover.result();
                        finish(run, nullptr);
                    } catch (const FormatException &) {
                        // A photo that makes no cover is skipped for the next one.
                        walkPhotos(run, candidate + 1);
                    } catch (...) {
                        finish(run, std::current_exception());
                    }
                });
        } catch (...) {
            finish(run, std::current_exception());
        }
    });
}

void ViewerCloudProjectedPreviewLoader::finish(
    const std::shared_ptr<Run> &run, std::exception_ptr failure)
{
    // A last check on success, so that a preview made for an account no longer current is not
    // handed out. An earlier failure is kept as it is.
    if (!failure) {
        try {
            run->scope->requireCurrent();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The scope is closed only after the check above, which needs it open. After dispose() this
    // closes it a second time, and the erase finds nothing.
    run->scope->dispose();
    m_openScopes.erase(run->scope);
    // Holds the Run and the failure by value, since it may be called only after the package's
    // disposal has finished.
    const auto settle = [run, failure] {
        if (failure) {
            run->promise.fail(failure);
        } else {
            run->promise.resolve(run->result);
        }
    };
    // With no package there is nothing to wait for. Otherwise the answer follows the disposal,
    // whose own outcome is not read and so cannot change it.
    if (!run->package) {
        settle();
        return;
    }
    // The package's photo tasks and extraction folder go before the answer does.
    whenFinished(this, run->package->dispose(), [settle](QFuture<void>) { settle(); });
}

} // namespace korvane
