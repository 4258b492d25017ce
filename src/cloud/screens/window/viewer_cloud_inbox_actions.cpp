/*
 * Opens an inbox source's project in a tab and hangs the photo, folder archive and history actions
 * on whether that source is still current. openSource is the common first step: openCapture and
 * showFolderArchive wait for its future and go on only when it gives true. The tab and the inbox
 * can change between steps, so callbacks check again before they act. They hold locals and
 * QPointers, not the actions object, which may be gone when they run.
 */
#include "cloud/screens/window/viewer_cloud_inbox_actions.h"

#include "base/shared_future.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/viewer_cloud_folder_archive_dialog.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "cloud/screens/window/viewer_cloud_inbox_page.h"
#include "look/viewer_modal_dialog.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_cloud_opening.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "workspace/layout/workspace_layout_page.h"

#include <QPointer>

namespace korvane {

namespace {

QFuture<bool> inboxActionDone(bool value)
{
    SharedPromise<bool> promise;
    promise.resolve(value);
    return promise.future();
}

// The page's open tab shows exactly this project's latest revision.
bool showsLatestRevision(KorvaneViewerPage &page, const ViewerCloudProject &project)
{
    // Project and owner ids alone would also match a tab left on an older revision, so the hash
    // decides: a tab with hash A does not count once the latest backup has hash B.
    const PageViewState &view = page.tabs().view();
    const ViewerCloudBackup &latest = project.latestBackup;
    return !page.tabs().isShowingHome() && view.package && view.cloudProjectId == project.projectId
        && view.cloudOwnerId == latest.userId && view.package->sha256 == latest.sha256;
}

void restoreArchivedFolder(KorvaneViewerPage &page, ViewerCloudScreenService &cloud,
    ViewerCloudInboxSources &sources, const ViewerCloudInboxSource &source,
    const KorvaneFolder &folder)
{
    const ViewerCloudBackup &latest = source.project.latestBackup;
    // The sources may go before the cloud answers. The status line still gets the result then, and
    // only the reload is skipped.
    QPointer<ViewerCloudInboxSources> sourcesAlive(&sources);
    whenCloudStepDone(
        &page,
        cloud.setFolderArchived(
            false, source.package->sha256, folder.id, latest.userId, source.project.projectId),
        [&page, sourcesAlive](const ViewerFolderArchiveSnapshot &) {
            page.status().setStatus(
                QStringLiteral("Mapa je obnovljena s podmapami, fotografijami in meritvami."),
                false);
            if (sourcesAlive) {
                sourcesAlive->reload();
            }
        },
        [&page](const std::exception_ptr &failure) {
            page.status().setStatus(QStringLiteral("Arhiva mape ni bilo mogoče spremeniti: ")
                    + viewerErrorMessage(failure),
                true);
        });
}

// The page still counts the source, and the inbox still holds it with its package.
bool isCurrentSource(const ViewerCloudInboxSources &sources, const ViewerCloudInboxPage &side,
    const ViewerCloudInboxSource &source)
{
    // Both sides must agree, since the page's check is virtual and may judge by its own listing.
    // Comparing the latest backup drops a source copied before a refresh brought a newer one.
    const std::optional<ViewerCloudInboxSource> known = sources.sourceOf(source.project.projectId);
    return known && known->package && known->project.latestBackup == source.project.latestBackup
        && side.isCurrentInboxProject(source.project);
}

} // namespace

ViewerCloudInboxActions::ViewerCloudInboxActions(KorvaneViewerPage &page,
    WorkspaceLayoutActions &layout, ViewerCloudScreenService &cloud,
    ViewerCloudInboxSources &sources, std::shared_ptr<ViewerCloudInboxPage> side)
    : m_page(page)
    , m_layout(layout)
    , m_cloud(cloud)
    , m_sources(sources)
    , m_side(std::move(side))
{
}

bool ViewerCloudInboxActions::isCurrent(const ViewerCloudInboxSource &source) const
{
    return isCurrentSource(m_sources, *m_side, source);
}

QFuture<bool> ViewerCloudInboxActions::openSource(const ViewerCloudInboxSource &source)
{
    if (!isCurrent(source) || m_page.status().isBusy()) {
        return inboxActionDone(false);
    }
    // The callback resolves its own copy of this promise, which feeds the future returned below.
    // The locals that follow spare it from capturing `this`.
    SharedPromise<bool> shown;
    WorkspaceLayoutActions &layout = m_layout;
    KorvaneViewerPage &page = m_page;
    QPointer<ViewerCloudInboxSources> sources(&m_sources);
    const std::shared_ptr<ViewerCloudInboxPage> side = m_side;
    // The page opens it as every cloud project opens: under its opening mark, from the package
    // cache the inbox's refresh filled.
    PageCloudOpening *opening = PageCloudOpening::of(m_page);
    // Without an opener a finished future stands in, and the result is true only if the tab
    // already shows this revision. The opening's own outcome is not read: the tab is the evidence.
    whenFinished(&m_page,
        opening ? opening->openCloudBackup(source.project, source.project.latestBackup)
                : QtFuture::makeReadyFuture(),
        [&page, &layout, source, sources, side, shown](QFuture<void>) {
            // A newer revision listed meanwhile is not what the inbox showed: the inbox stays.
            const bool opened = sources && isCurrentSource(*sources, *side, source)
                && showsLatestRevision(page, source.project);
            if (opened) {
                layout.setCloudInboxOpen(false); // the tab is what the user now looks at
            }
            shown.resolve(opened);
        });
    return shown.future();
}

void ViewerCloudInboxActions::openCapture(const ViewerCapture &capture, bool archived)
{
    const std::optional<ViewerCloudInboxSource> source =
        m_sources.sourceOf(capture.capture.projectId);
    if (!source || !isCurrent(*source)) {
        return; // until the sources are refreshed
    }
    // A photo of an archived folder is shown as it is, without opening its project.
    const std::optional<QString> &folderId = capture.capture.folderId;
    // A photo without a folder id, or whose folder has left the hidden set, takes the normal way
    // below even when `archived` is true. The flag showArchivedFolderCapture returns is not used,
    // so without such a view nothing opens.
    if (archived && folderId && source->archive.hiddenFolderIds.contains(*folderId)) {
        m_side->showArchivedFolderCapture(*source, capture);
        return;
    }
    WorkspaceLayoutActions &layout = m_layout;
    KorvaneViewerPage &page = m_page;
    // Only the photo's id is kept, because the photo is looked up again in the package the tab
    // opened. If that package lacks it, the project stays open with no photo chosen.
    whenFinished(&m_page, openSource(*source),
        [&page, &layout, id = capture.capture.id](QFuture<bool> done) {
            // A cancelled future can finish without a result, and result() needs one, so the count
            // is tested first.
            if (done.resultCount() == 0 || !done.result() || !page.tabs().view().package) {
                return;
            }
            if (const ViewerCapture *opened = page.tabs().view().package->captureById(id)) {
                layout.openGridCapture(*opened);
            }
        });
}

// The source opens first, so a restored folder shows in its tab; then the archive is read anew.
void ViewerCloudInboxActions::showFolderArchive(const ViewerCloudInboxSource &source)
{
    KorvaneViewerPage &page = m_page;
    // The opening, the archive's loading and the dialog each take time, in which the window can
    // close. The QPointers turn null then, and each stage tests them before use.
    QPointer<ViewerCloudScreenService> cloud(&m_cloud);
    QPointer<ViewerCloudInboxSources> sources(&m_sources);
    whenFinished(&m_page, openSource(source), [&page, cloud, sources, source](QFuture<bool> done) {
        if (done.resultCount() == 0 || !done.result() || !cloud || !sources) {
            return;
        }
        whenCloudStepDone(
            &page,
            cloud->loadFolderArchives(source.project.latestBackup.userId, source.project.projectId),
            [&page, cloud, sources, source](const ViewerFolderArchiveSnapshot &snapshot) {
                if (!snapshot.available || !cloud || !sources
                    || !showsLatestRevision(page, source.project)) {
                    return; // without the archive's state there is nothing to list
                }
                // The flag after the folder list is true when the snapshot names no revision or
                // names this package's hash; a snapshot for hash A beside a package with hash B
                // gives false.
                showViewerFolderArchive(&page,
                    viewerArchivedFolders(*source.package, snapshot.archivedFolderIds()),
                    !snapshot.revisionKey || *snapshot.revisionKey == source.package->sha256,
                    [&page, cloud, sources, source](const KorvaneFolder &folder) {
                        // Tested at each choice, since the tab may have moved on since the dialog
                        // was filled; a choice made too late does nothing.
                        if (cloud && sources && showsLatestRevision(page, source.project)) {
                            restoreArchivedFolder(page, *cloud, *sources, source, folder);
                        }
                    });
            },
            [&page](const std::exception_ptr &failure) {
                page.status().setStatus(viewerErrorMessage(failure), true);
            });
    });
}

void ViewerCloudInboxActions::showHistory(const ViewerCloudInboxSource &source)
{
    if (!isCurrent(source) || m_page.status().isBusy()) {
        return;
    }
    // The page's home library carries out a chosen revision as the project cards do.
    m_page.home().showCloudHistory(source.project);
}

void ViewerCloudInboxActions::run(
    const ViewerCloudInboxSource &source, ViewerCloudInboxSourceAction action)
{
    // The menu may hold a source from before a refresh, so it is tested ahead of every branch. The
    // busy state is left to openSource and showHistory.
    if (!isCurrent(source)) {
        return;
    }
    switch (action) {
    case ViewerCloudInboxSourceAction::open:
        openSource(source);
        break;
    case ViewerCloudInboxSourceAction::folderArchive:
        showFolderArchive(source);
        break;
    case ViewerCloudInboxSourceAction::history:
        showHistory(source);
        break;
    case ViewerCloudInboxSourceAction::access:
        // The base page side answers false here and has an empty showTeams, so access needs a page
        // side that overrides both.
        if (m_side->hasTeamService()) {
            m_side->showTeams(source.project);
        }
        break;
    }
}

} // namespace korvane
