/*
 * Archives and restores cloud photos for a viewer page and reports the result in its status line.
 * One entry point changes a single photo in either direction; the other archives a grid selection,
 * one request after another. The work is asynchronous, so callbacks hold the page through a
 * QPointer and check that it is still active before using it. A selection's progress lives in a
 * shared GridArchive, which each callback passes on and which also remembers the account the run
 * began with.
 */
#include "home/cloud_photo_archive.h"

#include "base/when_finished.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/viewer_cloud_service.h"
#include "home/cloud_library_rules.h"
#include "home/home_actions_library.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "sync/cloud_account_state.h"
#include "sync/page/page_cloud_sync.h"

#include <QPointer>

#include <memory>

namespace korvane {

namespace {

// Null when the page has no cloud service of this type or the service is already disposed. Callers
// ask again for each request instead of keeping the pointer.
ViewerCloudService *cloudOf(const KorvaneViewerPage &page)
{
    auto *cloud = qobject_cast<ViewerCloudService *>(page.inputs().cloudService);
    return cloud && !cloud->isDisposed() ? cloud : nullptr;
}

bool isActive(const QPointer<KorvaneViewerPage> &page)
{
    return page && page->liveness().isActive();
}

std::optional<QString> accountIdOf(const KorvaneViewerPage &page)
{
    return page.account() ? std::optional<QString>(page.account()->id) : std::nullopt;
}

quint64 accountGenerationOf(KorvaneViewerPage &page)
{
    PageCloudSync *sync = PageCloudSync::of(page);
    return sync ? sync->account().accountGeneration() : 0;
}

// One selection archive from the first photo to the last.
struct GridArchive
{
    QPointer<KorvaneViewerPage> page;
    QString projectId;
    std::optional<QString> accountId;
    quint64 accountGeneration = 0;
    QStringList photoIds;
    // Counts the finished photos and is also the index of the next one in photoIds.
    int archived = 0;

    // Activity is tested first because the other two checks dereference the page. Id and
    // generation must both match, so a run also ends when the generation has moved on under the
    // same id.
    bool accountUnchanged() const
    {
        return isActive(page) && accountIdOf(*page) == accountId
            && accountGenerationOf(*page) == accountGeneration;
    }
};

void archiveNext(const std::shared_ptr<GridArchive> &run);

// A failed photo stops the run; the remaining ones are not tried. If the third of five fails, the
// status begins "Arhiviranih 2/5: ". The projects are refreshed because those two are already
// archived.
void gridArchiveFailed(const std::shared_ptr<GridArchive> &run, const std::exception_ptr &failure)
{
    if (!run->accountUnchanged()) {
        return;
    }
    run->page->status().setStatus(QStringLiteral("Arhiviranih ") + QString::number(run->archived)
            + u'/' + QString::number(run->photoIds.size()) + QStringLiteral(": ")
            + viewerErrorMessage(failure),
        true);
    pageHomeActionsLibrary(*run->page)->refreshCloudProjects(true);
}

void gridArchiveDone(const std::shared_ptr<GridArchive> &run)
{
    if (!run->accountUnchanged()) {
        return;
    }
    KorvaneViewerPage *page = run->page.data();
    // The total is shown once the refresh has finished, and the refresh's own result is not
    // examined.
    whenFinished(
        page, pageHomeActionsLibrary(*page)->refreshCloudProjects(true), [run](QFuture<void>) {
            if (isActive(run->page)) {
                run->page->status().setStatus(QStringLiteral("Arhiviranih fotografij: ")
                        + QString::number(run->archived) + u'.',
                    false);
            }
        });
}

void archiveNext(const std::shared_ptr<GridArchive> &run)
{
    // A change of account or of the edit rights ends the run where it stands, quietly.
    if (!run->accountUnchanged() || !run->page->workspace().canMutateCloudProject()) {
        return;
    }
    ViewerCloudService *cloud = cloudOf(*run->page);
    // Checked before the service, since a finished run needs no further request. With three photos
    // the requests use indexes 0, 1 and 2, and the call with archived at 3 ends here.
    if (run->archived == run->photoIds.size()) {
        gridArchiveDone(run);
        return;
    }
    if (!cloud) {
        return;
    }
    whenSucceeded(
        run->page.data(),
        cloud->libraryActions().setPhotoArchived(
            run->projectId, run->photoIds.at(run->archived), true),
        [run] {
            // Advances only after the service confirms the photo, then starts the next step, so
            // one request at most is under way in a run.
            run->archived += 1;
            archiveNext(run);
        },
        [run](const std::exception_ptr &failure) { gridArchiveFailed(run, failure); });
}

} // namespace

// Works in two steps, the change and then a refresh of the projects, and announces success only
// after both. A failure of either goes to the same handler. The project id is read at the start,
// so switching tabs meanwhile does not redirect the request.
void setViewerCloudPhotoArchived(
    KorvaneViewerPage &page, const ViewerCapture &capture, bool archived)
{
    const std::optional<QString> projectId = page.tabs().view().cloudProjectId;
    ViewerCloudService *cloud = cloudOf(page);
    if (!page.workspace().requireEditAccess() || !cloud || !projectId) {
        return;
    }
    const QPointer<KorvaneViewerPage> guard(&page);
    // Shared by both steps, and silent once the page is gone or inactive.
    const auto failed = [guard](const std::exception_ptr &failure) {
        if (isActive(guard)) {
            guard->status().setStatus(cloudLibraryError(failure), true);
        }
    };
    const QString done = archived ? QStringLiteral("Fotografija je arhivirana.")
                                  : QStringLiteral("Fotografija je obnovljena iz arhiva.");
    whenSucceeded(
        &page, cloud->libraryActions().setPhotoArchived(*projectId, capture.capture.id, archived),
        [guard, done, failed] {
            if (!isActive(guard)) {
                return;
            }
            whenSucceeded(
                guard.data(), pageHomeActionsLibrary(*guard)->refreshCloudProjects(false),
                [guard, done] {
                    if (isActive(guard)) {
                        guard->status().setStatus(done, false);
                    }
                },
                failed);
        },
        failed);
}

void archiveViewerGridCaptures(KorvaneViewerPage &page, const QSet<QString> &selectedIds)
{
    const PageViewState &view = page.tabs().view();
    if (!page.workspace().canMutateCloudProject() || page.status().isBusy() || selectedIds.isEmpty()
        || !view.package || !view.cloudProjectId) {
        return;
    }
    auto run = std::make_shared<GridArchive>();
    run->page = &page;
    run->projectId = *view.cloudProjectId;
    run->accountId = accountIdOf(page);
    run->accountGeneration = accountGenerationOf(page);
    // Walks the package instead of the set, because a QSet has no defined order; photos are
    // archived in package order. Selected ids that the package lacks drop out and do not count in
    // the total.
    for (const ViewerCapture &capture : view.package->captures) {
        if (selectedIds.contains(capture.capture.id)) {
            run->photoIds.append(capture.capture.id);
        }
    }
    // With no photos the run would count as finished at once, 0 of 0, and report zero archived
    // photos.
    if (!run->photoIds.isEmpty()) {
        archiveNext(run);
    }
}

} // namespace korvane
