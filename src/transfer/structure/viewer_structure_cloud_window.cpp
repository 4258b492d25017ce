/*
 * Connects the structure edits' cloud to a real page. Two adapters wrap the cloud service and the
 * workspace controller, and `useViewerStructureCloud` registers a factory that joins them with the
 * page's library view. The adapters hold plain references, so the service and the workspace must
 * outlive them. The factory fills in only those activity callbacks the caller left empty.
 */
#include "transfer/structure/viewer_structure_cloud_window.h"

#include "base/service_failures.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "transfer/structure/viewer_page_pending_moves.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/structure_window/workspace_structure.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_seams.h"

#include <QPointer>

namespace korvane {

namespace {

class ServiceStructureCloud : public ViewerStructureCloudService
{
public:
    explicit ServiceStructureCloud(ViewerCloudService &service)
        : m_service(service)
    {
    }

    ViewerCloudGateway &gateway() override { return m_service; }

    QFuture<ViewerCloudBackup> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const ViewerCloudProject &project) override
    {
        // The transfers are looked up for each publish and not kept, so their absence fails that
        // publish alone, through its future.
        ViewerCloudTransfers *transfers = viewerCloudTransfersOf(m_service);
        if (!transfers) {
            return QtFuture::makeExceptionalFuture<ViewerCloudBackup>(std::make_exception_ptr(
                StateFailure(QStringLiteral("Korvane Cloud ni na voljo."))));
        }
        // The package was written with the project's update time set to its export time.
        return transfers->publish().publishPackage(artifact.file, artifact.byteLength,
            artifact.sha256, artifact.exportedAt, project,
            ViewerCloudRevisionPublish::photoImportKind());
    }

private:
    ViewerCloudService &m_service; // made once for the whole program
};

class WorkspaceStructureCloudTab : public ViewerStructureCloudTab
{
public:
    explicit WorkspaceStructureCloudTab(KorvaneWorkspaceController &workspace)
        : m_workspace(workspace)
    {
    }

    bool canMutateCloudProject() const override { return m_workspace.canMutateCloudProject(); }
    std::optional<QString> cloudProjectId() const override { return view().cloudProjectId; }
    std::optional<QString> cloudOwnerId() const override { return view().cloudOwnerId; }
    std::optional<QString> packageSha256() const override
    {
        const PagePackage &package = view().package;
        return package ? std::optional(package->sha256) : std::nullopt;
    }

private:
    // Each answer reads the page's current view, so it follows the tab as it changes and does not
    // keep the state from construction.
    const PageViewState &view() const { return m_workspace.page().view(); }

    KorvaneWorkspaceController &m_workspace;
};

} // namespace

std::unique_ptr<ViewerStructureCloudService> viewerStructureCloudServiceOf(
    ViewerCloudService &service)
{
    return std::make_unique<ServiceStructureCloud>(service);
}

std::unique_ptr<ViewerStructureCloudTab> viewerStructureCloudTabOf(
    KorvaneWorkspaceController &workspace)
{
    return std::make_unique<WorkspaceStructureCloudTab>(workspace);
}

void useViewerStructureCloud(KorvaneWorkspaceSeams &seams, ViewerCloudServiceHandle cloud,
    ViewerCloudLibraryViewFor library, ViewerStructureCloudActivity activity)
{
    useWorkspaceStructure(seams,
        [cloud, library = std::move(library), activity = std::move(activity)](
            KorvaneViewerPage &page,
            KorvaneWorkspaceController &workspace) -> std::unique_ptr<WorkspaceStructureCloud> {
            // The service is resolved when the factory runs, not at registration. Without a usable
            // one the base class stands in, before an adapter that needs a service reference is
            // made.
            ViewerCloudService *service = cloud.service();
            if (!service || service->isDisposed()) {
                return std::make_unique<WorkspaceStructureCloud>();
            }
            // The captured `activity` is const and shared by all runs of the factory. The copy
            // takes the callbacks bound to this page and leaves the original's empty ones empty
            // for the next page.
            ViewerStructureCloudActivity pageActivity = activity;
            if (!pageActivity.pendingCaptureMoves) {
                // The page's move flow, when the program has one, reports its pending move.
                pageActivity.pendingCaptureMoves = [page = QPointer<QObject>(&page)](
                                                       const QString &accountId) {
                    // The QPointer reads as null once the page is destroyed, so a late call
                    // answers false. The reporter is looked up on each call, so a move flow that
                    // registers after this factory ran is still found.
                    return page && ViewerPagePendingMoves::pendingFor(*page, accountId);
                };
            }
            if (!pageActivity.captureMoveEdits) {
                pageActivity.captureMoveEdits = [page = QPointer<QObject>(&page)](
                                                    const QString &projectId) {
                    return page && ViewerPagePendingMoves::captureMoveEditsFor(*page, projectId);
                };
            }
            if (!pageActivity.folderArchiveBusy) {
                // The workspace's archive knows whether a folder archive change runs.
                pageActivity.folderArchiveBusy = [&workspace] {
                    // The workspace is captured by reference without a guard, unlike the page
                    // above, so this callback must not be called after the workspace is gone.
                    return workspace.archive().folderArchiveBusy();
                };
            }
            // An empty `library` function and one that returns null have the same effect: the
            // cloud falls back to the default view, which lists no project, so a publish is
            // refused.
            return std::make_unique<ViewerStructureCloud>(viewerStructureCloudServiceOf(*service),
                viewerStructureCloudTabOf(workspace), library ? library(page) : nullptr,
                std::move(pageActivity));
        });
}

} // namespace korvane
