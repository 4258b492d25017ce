#include "transfer/moves/viewer_capture_moves_window.h"

#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "transfer/moves/page_capture_move_page.h"
#include "transfer/moves/service_capture_move_cloud.h"
#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/viewer_page_pending_moves.h"

#include <QPointer>

namespace korvane {

namespace {

// Owns the page and cloud sides for the flow, which it hands the grid's requests to.
class WindowCaptureMoves : public ViewerProjectGridProjectMoves
{
public:
    WindowCaptureMoves(
        KorvaneViewerPage &page, KorvaneWorkspaceController &workspace, ViewerCloudService &service)
        : m_pendingReporter(&ViewerPagePendingMoves::of(page))
        , m_page(page, workspace,
            [service = QPointer(&service)] {
                return service ? service->revisionDownloads() : nullptr;
            })
        , m_cloud(service)
        , m_flow(m_page, m_cloud)
    {
        // The structure edits wait while a move's outcome is unknown.
        m_pendingReporter->setQuery(
            [this](const QString &accountId) { return m_flow.pendingMove(accountId).has_value(); });
    }

    ~WindowCaptureMoves() override
    {
        if (m_pendingReporter) {
            m_pendingReporter->setQuery({});
        }
    }

    bool running() const override { return m_flow.running(); }
    void moveCapturesToProject(const ViewerCaptureIdSet &captureIds) override
    {
        m_flow.moveCapturesToProject(captureIds);
    }

private:
    QPointer<ViewerPagePendingMoves> m_pendingReporter;
    PageCaptureMovePage m_page;
    ServiceCaptureMoveCloud m_cloud;
    ViewerCaptureMoveFlow m_flow; // last, so it goes first
};

} // namespace

std::shared_ptr<ViewerProjectGridProjectMoves> viewerCaptureMovesFor(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
{
    auto *service = qobject_cast<ViewerCloudService *>(page.inputs().cloudService);
    if (!service) {
        return nullptr;
    }
    return std::make_shared<WindowCaptureMoves>(page, workspace, *service);
}

} // namespace korvane
