/*
 * Connects the folder archive to a viewer page through two adapters, one for backend requests and
 * one for the open workspace. The cloud adapter looks up the page's service on each request and
 * hands the work to a gateway, or returns a failed future when no usable service exists. The
 * workspace adapter uses the window workspace's edit rules and navigation where the page has one,
 * and otherwise works on the page's own view state. The cloud adapter copes with a page that has
 * been destroyed, while the workspace adapter needs the page to outlive it.
 */
#include "home/folder_archive_services.h"

#include "base/shared_future.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_folder_archive_gateway.h"
#include "shell/page/korvane_viewer_page.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/workspace_structure_edits.h"

#include <QPointer>

namespace korvane {

FolderArchiveCloud::~FolderArchiveCloud() = default;
FolderArchiveWorkspace::~FolderArchiveWorkspace() = default;

namespace {

// A missing service, one of another type and a disposed one all come back as null, so callers need
// a single check.
ViewerCloudService *folderArchiveCloudOf(const KorvaneViewerPage &page)
{
    auto *cloud = qobject_cast<ViewerCloudService *>(page.inputs().cloudService);
    return cloud && !cloud->isDisposed() ? cloud : nullptr;
}

template <typename T>
QFuture<T> noCloud()
{
    // The error travels inside the future, so a caller meets a missing service on the same path as
    // a failed request.
    return failedFuture<T>(
        std::make_exception_ptr(std::runtime_error("The cloud service is not available.")));
}

class PageFolderArchiveCloud : public FolderArchiveCloud
{
public:
    explicit PageFolderArchiveCloud(KorvaneViewerPage &page)
        : m_page(&page)
    {
    }

    bool isAvailable() const override { return m_page && folderArchiveCloudOf(*m_page); }

    QFuture<ViewerFolderArchiveSnapshot> loadProjectArchives(const QString &ownerId,
        const QString &projectId, const std::optional<QString> &teamId) override
    {
        // The page is tested before it is dereferenced, because it may have gone since this
        // adapter was made.
        ViewerCloudService *cloud = m_page ? folderArchiveCloudOf(*m_page) : nullptr;
        if (!cloud) {
            return noCloud<ViewerFolderArchiveSnapshot>();
        }
        // The gateway is a temporary that ends with this statement, while the returned future can
        // live on.
        return ViewerFolderArchiveGateway(*cloud).loadProjectArchives(ownerId, projectId, teamId);
    }

    QFuture<ViewerFolderArchiveSnapshot> setArchived(bool archived,
        const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
        const QString &projectId) override
    {
        ViewerCloudService *cloud = m_page ? folderArchiveCloudOf(*m_page) : nullptr;
        if (!cloud) {
            return noCloud<ViewerFolderArchiveSnapshot>();
        }
        // The last four arguments are all strings, so a swapped pair would still compile; keep
        // this order.
        return ViewerFolderArchiveGateway(*cloud).setArchived(
            archived, expectedRevisionKey, folderId, ownerId, projectId);
    }

private:
    QPointer<KorvaneViewerPage> m_page;
};

// Over the window's workspace; a page with another workspace gets the plain rules: the cloud
// project's edit right, and the grid shown by the page's view alone.
class PageFolderArchiveWorkspace : public FolderArchiveWorkspace
{
public:
    explicit PageFolderArchiveWorkspace(KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    bool canStartStructureEdit(const QString &label) override
    {
        if (KorvaneWorkspaceController *workspace = windowWorkspace()) {
            return workspace->seams().structureEdits->canStartStructureEdit(label, true);
        }
        return m_page.workspace().canMutateCloudProject();
    }

    bool canMutateCloudProject() const override
    {
        return m_page.workspace().canMutateCloudProject();
    }

    void leaveShownCapture() override
    {
        if (KorvaneWorkspaceController *workspace = windowWorkspace()) {
            workspace->navigation().showProjectGrid(true, true);
            // Without this return the fallback below would also run and clear the view a second
            // time.
            return;
        }
        // The fallback clears everything tied to the shown capture and opens the grid before
        // refreshView, so the refresh meets the finished state and not a half-cleared one.
        m_page.workspace().invalidateCaptureSelection();
        PageViewState &view = m_page.tabs().view();
        view.selectedCapture.reset();
        view.photoBytes.reset();
        view.selection.reset();
        view.selectedLineIndexes.clear();
        view.selectedSpaceId.reset();
        view.projectGridOpen = true;
        m_page.workspace().refreshView();
    }

    void openCapture(const ViewerCapture &capture) override
    {
        if (KorvaneWorkspaceController *workspace = windowWorkspace()) {
            workspace->navigation().openGridCapture(capture);
            return;
        }
        m_page.workspace().selectCapture(capture);
    }

private:
    // The pointer cast gives null for another kind of workspace, which is what sends callers to
    // their fallback.
    KorvaneWorkspaceController *windowWorkspace() const
    {
        return dynamic_cast<KorvaneWorkspaceController *>(&m_page.workspace());
    }

    KorvaneViewerPage &m_page;
};

} // namespace

std::shared_ptr<FolderArchiveCloud> pageFolderArchiveCloud(KorvaneViewerPage &page)
{
    return std::make_shared<PageFolderArchiveCloud>(page);
}

std::shared_ptr<FolderArchiveWorkspace> pageFolderArchiveWorkspace(KorvaneViewerPage &page)
{
    return std::make_shared<PageFolderArchiveWorkspace>(page);
}

} // namespace korvane
