/*
 * Connects the cloud dialog to a viewer page and turns what the user picked into an open tab. Both
 * dialog entry points go through showCloudDialogOver, which refuses a missing or disposed service;
 * one opens the chosen project itself, the other hands the choice to its caller. A project can
 * also be opened without the dialog: its latest revision is downloaded first, and the resulting
 * file goes through openViewerCloudSelection. Results arrive later, so the page is held by guarded
 * pointers wherever it may be gone by then.
 */
#include "cloud/screens/window/viewer_cloud_screens_window.h"

#include "base/failure.h"
#include "base/shared_future.h"
#include "base/when_finished.h"
#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_dialog.h"
#include "cloud/screens/viewer_cloud_save_all.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "cloud/viewer_cloud_service.h"
#include "look/viewer_modal_dialog.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_cloud_opening.h"
#include "shell/page/page_tab.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "workspace/korvane_workspace_controller.h"

#include <QPointer>

namespace korvane {

namespace {

bool showCloudDialogOver(KorvaneViewerPage &page, ViewerCloudService *cloud,
    ViewerCloudDialog::Done done, ViewerCloudSaveAll *saveAll = nullptr)
{
    // When this answers false, `done` is dropped without being called, so the caller has to act on
    // the answer itself.
    if (!cloud || cloud->isDisposed()) {
        return false;
    }
    auto *screens = new LiveCloudScreenService(*cloud);
    ViewerCloudDialog *dialog = ViewerCloudDialog::show(&page, *screens, std::move(done), saveAll);
    screens->setParent(dialog); // goes with the dialog
    return true;
}

void showCloudDialogOver(
    KorvaneViewerPage &page, ViewerCloudService *cloud, ViewerCloudSaveAll *saveAll = nullptr)
{
    // The dialog answers after this function has returned, so the callback keeps a guarded pointer
    // instead of the reference. The answer of the inner call is ignored: without a service the
    // button does nothing.
    showCloudDialogOver(
        page, cloud,
        [page = QPointer<KorvaneViewerPage>(&page)](
            const std::optional<ViewerCloudOpenSelection> &selection) {
            if (page && selection) {
                if (PageCloudOpening *opening = PageCloudOpening::of(*page)) {
                    // Hands over the project and its latest backup, not the selection's package
                    // path. A page that has no PageCloudOpening drops the selection.
                    opening->openCloudBackup(selection->project, selection->project.latestBackup);
                }
            }
        },
        saveAll);
}

} // namespace

QFuture<void> openViewerCloudSelection(
    KorvaneViewerPage &page, const ViewerCloudOpenSelection &selection)
{
    // The owner recorded for the tab is the user of the latest backup, not an account asked for
    // here.
    const ViewerCloudBackup &latest = selection.project.latestBackup;
    return page.openTabs().opener().openPath(selection.packagePath,
        { .cloudOwnerId = latest.userId,
            .cloudProjectId = selection.project.projectId,
            .recentOrigin = ViewerRecentFileOrigin::korvaneCloud });
}

QFuture<void> openViewerCloudProject(
    KorvaneViewerPage &page, ViewerCloudService *cloud, const ViewerCloudProject &project)
{
    // A missing service, a disposed one and one without downloads all end as null here, so the
    // single check below covers the three cases.
    ViewerCloudRevisionDownloads *downloads =
        cloud && !cloud->isDisposed() ? cloud->revisionDownloads() : nullptr;
    if (!downloads) {
        return failedFuture<void>(Failure(QStringLiteral("Revision downloads are not available.")));
    }
    // Shared because QPromise cannot be copied, while both the success and the failure callbacks
    // need it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QPointer<KorvaneViewerPage> guard(&page);
    const auto fail = [promise](std::exception_ptr failure) {
        promise->setException(failure);
        promise->finish();
    };
    whenSucceeded(
        &page, downloads->downloadLatest(project),
        [guard, project, promise, fail](const QString &path) {
            if (!guard) {
                throw Failure(QStringLiteral("The page is gone."));
            }
            // The returned future finishes only when this second step does, so it covers the
            // download and the opening. Both steps report failure through the same `fail`.
            whenSucceeded(
                guard.data(), openViewerCloudSelection(*guard, { path, project }),
                [promise] { promise->finish(); }, fail);
        },
        fail);
    return promise->future();
}

void useViewerCloudDialog(
    KorvaneWorkspaceSeams &seams, ViewerCloudServiceHandle cloud, ViewerCloudDialogOptions options)
{
    if (!options.saveAll) {
        seams.showCloudProjects = [cloud](KorvaneViewerPage &page) {
            showCloudDialogOver(page, cloud.service());
        };
        return;
    }
    // The seams are filled once per window: its save-all is made at the first opening and
    // lives with the page.
    auto made = std::make_shared<QPointer<ViewerCloudSaveAll>>();
    // The guarded pointer sits behind a shared one so that copies of this function find the same
    // save-all. If the factory gave null, or the save-all was destroyed, the next opening asks the
    // factory again.
    seams.showCloudProjects = [cloud, made, saveAllFor = std::move(options.saveAll)](
                                  KorvaneViewerPage &page) {
        if (!*made) {
            *made = saveAllFor(page);
        }
        showCloudDialogOver(page, cloud.service(), *made);
    };
}

ViewerCloudDialogShower viewerCloudDialogShower(
    ViewerCloudServiceHandle cloud, ViewerCloudDialogOptions options)
{
    // Made once per window: its save-all is made at the first opening and lives with the page.
    auto made = std::make_shared<QPointer<ViewerCloudSaveAll>>();
    return [cloud, made, saveAllFor = std::move(options.saveAll)](
               KorvaneViewerPage &page, ViewerCloudDialog::Done done) {
        // The factory may be empty here, unlike in the branch above that returns early for it; the
        // pointer then stays null and the dialog is shown without a save-all.
        if (saveAllFor && !*made) {
            *made = saveAllFor(page);
        }
        return showCloudDialogOver(page, cloud.service(), std::move(done), *made);
    };
}

ViewerProjectSaveStatus viewerProjectSaveStatus(const PageTab &tab)
{
    ViewerProjectSaveStatus status;
    status.name = tab.title;
    status.details = tab.status;
    // True means only that no failed draft save is recorded, not that a save was confirmed.
    status.draftSaved = !tab.draftSaveFailed;
    status.cloudPending = tab.pendingUpload.has_value();
    // Depends on the project id alone, so a tab without one but with a pending upload is both
    // local only and cloud pending.
    status.localOnly = !tab.view.cloudProjectId.has_value();
    status.lastConfirmedAt = tab.cloudConfirmedAt;
    if (tab.view.package) {
        for (const ViewerCapture &capture : tab.view.package->captures) {
            // Counted by id prefix: captures "recovered-1", "a" and "recovered-2" give 2. A tab
            // without a package keeps the default count.
            if (capture.capture.id.startsWith(QStringLiteral("recovered-"))) {
                status.recoveredCopies += 1;
            }
        }
    }
    return status;
}

} // namespace korvane
