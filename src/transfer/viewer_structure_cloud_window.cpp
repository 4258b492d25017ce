/*
 * Connects the structure edits of a page to the cloud. useViewerStructureCloud registers a factory
 * that, run for a page and its workspace, joins two adapters into one ViewerStructureCloud: one
 * answers from the cloud service, the other from the open tab. The adapters hold references and no
 * state of their own, so a query reads the page's view or the service as it is at that moment.
 * Page, workspace and service must therefore outlive the cloud object built on them.
 */
#include "transfer/viewer_structure_cloud_window.h"

#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "transfer/viewer_cloud_head_follow.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"
#include "transfer/viewer_page_pending_moves.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/structure/workspace_structure.h"
#include "workspace/workspace_page.h"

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

    QFuture<ViewerCloudLibrary> loadLibrary() override { return m_service.library().loadLibrary(); }

    QFuture<ViewerCloudBackup> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const ViewerCloudProject &project) override
    {
        // Looked up at each publish and not in the constructor. A missing transfer object ends in
        // a failed future carrying StateFailure, so the caller handles it where it handles a
        // failed publish.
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
    WorkspaceStructureCloudTab(
        KorvaneViewerPage &page, KorvaneWorkspaceController &workspace, ViewerCloudService &service)
        : m_page(page)
        , m_workspace(workspace)
        , m_service(service)
    {
    }

    bool canMutateCloudProject() const override { return m_workspace.canMutateCloudProject(); }
    std::optional<QString> cloudProjectId() const override { return view().cloudProjectId; }
    std::optional<QString> cloudOwnerId() const override { return view().cloudOwnerId; }
    std::optional<QString> packageSha256() const override
    {
        // The package is pointer-like and null while nothing is open, which gives no hash instead
        // of an empty string.
        const PagePackage &package = view().package;
        return package ? std::optional(package->sha256) : std::nullopt;
    }
    void cloudStateChanged() override
    {
        // The workspace may have no layout controller; there is then nothing to show again and the
        // change is dropped.
        if (WorkspaceLayoutController *layout = m_workspace.layout()) {
            layout->scheduleRebuild();
        }
    }
    QFuture<void> followHead(const ViewerCloudProject &project) override
    {
        // The interface promises a future that ends without failing. With no downloads object or a
        // disposed service it is ready at once and the tab stays on the revision it has.
        ViewerCloudRevisionDownloads *downloads = m_service.revisionDownloads();
        if (!downloads || m_service.isDisposed()) {
            return QtFuture::makeReadyFuture();
        }
        return followViewerCloudHead(m_page, *downloads, project);
    }

private:
    const PageViewState &view() const { return m_workspace.page().view(); }

    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
    ViewerCloudService &m_service;
};

} // namespace

std::unique_ptr<ViewerStructureCloudService> viewerStructureCloudServiceOf(
    ViewerCloudService &service)
{
    return std::make_unique<ServiceStructureCloud>(service);
}

std::unique_ptr<ViewerStructureCloudTab> viewerStructureCloudTabOf(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace, ViewerCloudService &service)
{
    return std::make_unique<WorkspaceStructureCloudTab>(page, workspace, service);
}

void useViewerStructureCloud(KorvaneWorkspaceSeams &seams, ViewerCloudServiceHandle cloud,
    ViewerStructureCloudActivity activity)
{
    // The factory holds the handle and the activity by value, so it does not depend on this call's
    // arguments. It asks the handle for the service when it runs, which lets a page opened later
    // see the service's state at that time.
    useWorkspaceStructure(seams,
        [cloud, activity = std::move(activity)](KorvaneViewerPage &page,
            KorvaneWorkspaceController &workspace) -> std::unique_ptr<WorkspaceStructureCloud> {
            ViewerCloudService *service = cloud.service();
            if (!service || service->isDisposed()) {
                // The plain base object takes the place of a null pointer, so the workspace has a
                // cloud to ask even without a service.
                return std::make_unique<WorkspaceStructureCloud>();
            }
            // A copy for this page: the default below is bound to one page, and writing it into
            // the shared activity would make later pages ask about the first one.
            ViewerStructureCloudActivity pageActivity = activity;
            // A callback given by the caller wins; the page's own answer fills in where there is
            // none.
            if (!pageActivity.pendingCaptureMoves) {
                // The page's move flow, when the program has one, reports its pending move.
                pageActivity.pendingCaptureMoves = [page = QPointer<QObject>(&page)](
                                                       const QString &accountId) {
                    // The guarded pointer turns null when the page is destroyed, and the answer is
                    // then false, meaning no pending move.
                    return page && ViewerPagePendingMoves::pendingFor(*page, accountId);
                };
            }
            return std::make_unique<ViewerStructureCloud>(viewerStructureCloudServiceOf(*service),
                viewerStructureCloudTabOf(page, workspace, *service), std::move(pageActivity));
        });
}

} // namespace korvane
