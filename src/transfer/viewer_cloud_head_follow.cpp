/*
 * Replaces the active tab's older cloud revision with the project's head. followViewerCloudHead
 * checks the page, downloads the head and checks again, then openHeadInPlaceOf opens it in another
 * tab and closes the old one. The checks are repeated after the waits because the user can edit,
 * switch or close tabs meanwhile. Every early exit resolves the future normally, so callers learn
 * only that the attempt has ended.
 */
#include "transfer/viewer_cloud_head_follow.h"

#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tab.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"

#include <QPointer>

#include <algorithm>

namespace korvane {

namespace {

// Something not saved, not published or still being drawn.
bool headFollowBlockedBy(const PageEditors &editors)
{
    // One blocking editor is enough; a tab without editors is not blocked.
    return std::any_of(
        editors.cbegin(), editors.cend(), [](const std::shared_ptr<ViewerEditController> &editor) {
            return editor->isDirty() || editor->hasUnpublishedChanges()
                || editor->hasPendingDraft();
        });
}

// The active tab is the owner's tab of `project` at an older revision.
bool showsOlderRevisionOf(KorvaneViewerPage &page, const ViewerCloudProject &project)
{
    // "Older" means only that the SHA-256 differs from latestBackup; no dates or numbers are
    // compared, so `project` must describe the current head. The tests for an account and a
    // package come before the members that are read through them.
    const PageViewState &view = page.tabs().view();
    const std::optional<ViewerCloudAccount> &account = page.account();
    return page.liveness().isActive() && account && account->id == project.latestBackup.userId
        && view.cloudProjectId == project.projectId && view.cloudOwnerId == account->id
        && !view.sharedProject && view.package
        && view.package->sha256 != project.latestBackup.sha256;
}

// Opens the head and closes the tab it replaces, when that tab holds nothing unsent.
void openHeadInPlaceOf(QPointer<KorvaneViewerPage> page, std::shared_ptr<PageTab> older,
    const QString &packageFile, const ViewerCloudProject &project, SharedPromise<void> done)
{
    // The callback does not read the opener's future. It judges success by what the active tab
    // shows afterwards.
    whenFinished(page,
        page->openTabs().opener().openPath(packageFile,
            { .cloudOwnerId = project.latestBackup.userId,
                .cloudProjectId = project.projectId,
                .recentOrigin = ViewerRecentFileOrigin::korvaneCloud }),
        [page, older, project, done](QFuture<void>) {
            const PageTab *shown = page->tabs().activeTab();
            // Looked up again after the opening, since positions can shift; -1 means that the
            // older tab is already gone.
            const int index = page->tabs().tabs().indexOf(older);
            // The old tab is closed only when a different tab is active and shows the expected
            // hash. If the opening failed and the old tab is still active, it stays. Its editors
            // are tested once more because edits may have begun while the head was opening.
            if (!shown || shown == older.get() || index < 0 || !shown->view.package
                || shown->view.package->sha256 != project.latestBackup.sha256
                || headFollowBlockedBy(older->view.editors)) {
                done.resolve();
                return;
            }
            whenFinished(
                page, page->openTabs().sessions().closeSession(index), [page, done](QFuture<void>) {
                    // The message needs a live, active page, but the future is resolved either
                    // way.
                    if (page && page->liveness().isActive()) {
                        page->status().setStatus(
                            QStringLiteral(
                                "Cloud projekt je samodejno posodobljen na novo revizijo."),
                            false);
                    }
                    done.resolve();
                });
        });
}

} // namespace

QFuture<void> followViewerCloudHead(KorvaneViewerPage &page,
    ViewerCloudRevisionDownloads &downloads, const ViewerCloudProject &project)
{
    // A busy page is left alone without a message, and the caller gets a future that is already
    // finished.
    if (page.status().isBusy() || !showsOlderRevisionOf(page, project)) {
        return QtFuture::makeReadyFuture();
    }
    if (headFollowBlockedBy(page.tabs().view().editors)) {
        page.status().setStatus(
            QStringLiteral("Nova Cloud revizija čaka, ker imaš neshranjene spremembe ali "
                           "nedokončano risanje. Najprej jih dokončaj, shrani ali zavrzi."),
            true);
        return QtFuture::makeReadyFuture();
    }
    page.status().setStatus(
        QStringLiteral("Na voljo je nova Cloud revizija. Varno jo preverjam…"), false);
    page.openTabs().sessions().saveActiveSession();
    // value() gives a null pointer for an index out of range, which the callback tests. Holding
    // the shared_ptr also keeps the tab object alive, so the later pointer comparison cannot match
    // a new tab at a reused address.
    const std::shared_ptr<PageTab> older = page.tabs().tabs().value(page.tabs().activeIndex());
    SharedPromise<void> done;
    // Becomes null when the page is destroyed, unlike the plain reference, which must not be used
    // after the wait.
    QPointer<KorvaneViewerPage> guard(&page);
    whenFinished(&page, downloads.downloadLatest(project),
        [guard, older, project, done](QFuture<QString> loaded) {
            QString packageFile;
            try {
                packageFile = loaded.result();
            } catch (...) {
                // A failed download is shown on the status line if the page is active; the tab
                // keeps its revision and the future still ends normally.
                if (guard->liveness().isActive()) {
                    guard->status().setStatus(
                        QStringLiteral("Cloud revizije ni bilo mogoče varno odpreti: ")
                            + viewerErrorMessage(std::current_exception()),
                        true);
                }
                done.resolve();
                return;
            }
            // The user may have moved on meanwhile: then the tab is left as it is.
            if (!older || guard->tabs().activeTab() != older.get() || guard->status().isBusy()
                || !showsOlderRevisionOf(*guard, project)
                || headFollowBlockedBy(guard->tabs().view().editors)) {
                // Ends quietly: the downloaded package is not opened and no tab is closed.
                done.resolve();
                return;
            }
            openHeadInPlaceOf(guard, older, packageFile, project, done);
        });
    return done.future();
}

} // namespace korvane
