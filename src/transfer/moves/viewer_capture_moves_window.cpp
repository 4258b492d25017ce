/*
 * Joins the project grids and the cloud inbox of a page to a single move flow. Whichever of the
 * two factories runs first creates the shared object; a link object kept as a child of the page
 * lets the other factory find it again. Requests and questions from both sides are forwarded to
 * the flow, which works on a page side and a cloud side that share one library view. From
 * construction to destruction the object is also registered as the page's source of pending moves.
 * Only the inbox factory supplies the inbox's sources.
 */
#include "transfer/moves/viewer_capture_moves_window.h"

#include "cloud/screens/viewer_cloud_inbox_moves.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "transfer/moves/page_capture_move_page.h"
#include "transfer/moves/service_capture_move_cloud.h"
#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/structure/viewer_page_pending_moves.h"

#include <QPointer>

namespace korvane {

namespace {

// Owns the page and cloud sides for the flow, which it hands the grids' and the inbox's
// requests to, and reports the flow's pending moves to the page's other parts.
class WindowCaptureMoves : public ViewerProjectGridProjectMoves,
                           public ViewerCloudInboxMoves,
                           public ViewerPendingMoveSource
{
public:
    // Without a library seam the page and cloud sides share a default-constructed view instead.
    WindowCaptureMoves(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace,
        ViewerCloudService &service, const ViewerCaptureMovesSeams &seams)
        : m_library(seams.library ? std::shared_ptr<ViewerCloudLibraryView>(seams.library(page))
                                  : std::make_shared<ViewerCloudLibraryView>())
        , m_pendingReporter(&ViewerPagePendingMoves::of(page))
        , m_page(page, workspace, m_library, openingOf(page, seams))
        , m_cloud(service, m_library)
        , m_flow(m_page, m_cloud)
    {
        // The structure edits wait while a move's outcome is unknown, and the refresh cycle
        // settles it.
        m_pendingReporter->setSource(this);
    }

    ~WindowCaptureMoves() override
    {
        // The pointer is guarded because the reporter may be destroyed first. If it still lives,
        // it must drop its source here, or it would keep a pointer to a destroyed object.
        if (m_pendingReporter) {
            m_pendingReporter->setSource(nullptr);
        }
    }

    bool hasPendingMove(const QString &accountId) const override
    {
        return m_flow.pendingMove(accountId).has_value();
    }
    bool hasCaptureMoveEdits(const QString &projectId) const override
    {
        return m_flow.hasCaptureMoveEditsForProject(projectId);
    }
    std::optional<ViewerPendingCaptureMove> settlePendingMove(
        const QString &ownerId, const ViewerCloudLibrary &listing, quint64 passGeneration) override
    {
        return m_flow.settlePendingMove(ownerId, listing, passGeneration);
    }
    QFuture<void> closeSettledTabs(const QString &ownerId, const QSet<QString> &projectIds) override
    {
        return m_flow.closeSettledTabs(ownerId, projectIds);
    }

    bool running() const override { return m_flow.running(); }
    void moveCapturesToProject(const ViewerCaptureIdSet &captureIds) override
    {
        m_flow.moveCapturesToProject(captureIds);
    }
    bool canMoveProjectCaptures() const override { return m_flow.canMoveProjectCaptures(); }
    bool canMoveUnorganizedCaptures() const override { return m_flow.canMoveUnorganizedCaptures(); }
    bool canMove() const override
    {
        // The inbox gets one combined answer, so a running move is ruled out here; the flow's own
        // test does not look at it. The grid answers above leave that to `running()`.
        return !m_flow.running() && m_flow.canMoveCloudInboxCaptures();
    }
    void moveInboxCaptures(
        const ViewerCloudInboxSource &source, const QStringList &captureIds) override
    {
        m_flow.moveInboxCaptures(source, captureIds);
    }
    bool hasUnconfirmedMove() const override { return m_flow.hasUnconfirmedMove(); }
    void recheckUnconfirmedMove() override { m_flow.recheckUnconfirmedMove(); }

    void attachInbox(ViewerCloudInboxSources &sources) { m_page.setInbox(&sources); }

private:
    static std::function<bool()> openingOf(
        KorvaneViewerPage &page, const ViewerCaptureMovesSeams &seams)
    {
        if (!seams.isOpeningCloudProject) {
            // The result is then an empty function, which has to be tested before use, since
            // calling it throws.
            return {};
        }
        // The lambda keeps its own copy of the seam and a guarded page pointer, so it can outlast
        // both the seams passed in and the page; once the page is gone it answers false.
        return [guard = QPointer(&page), opening = seams.isOpeningCloudProject] {
            return guard && opening(*guard);
        };
    }

    // Members are built in this order and destroyed in reverse. The library comes before the two
    // sides that are constructed with it, and both sides come before the flow, which holds
    // references to them.
    std::shared_ptr<ViewerCloudLibraryView> m_library;
    QPointer<ViewerPagePendingMoves> m_pendingReporter;
    PageCaptureMovePage m_page;
    ServiceCaptureMoveCloud m_cloud;
    ViewerCaptureMoveFlow m_flow; // last, so it goes first
};

// Remembers, as a child of the page, the moves its window's parts hold; the parts own them.
class WindowCaptureMovesLink : public QObject
{
public:
    explicit WindowCaptureMovesLink(QObject *page)
        : QObject(page)
    {
        // The name is the key by which `windowCaptureMoves` finds the link again.
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("korvane-window-capture-moves"); }

    // Weak, so that the page's child does not keep the moves alive. When the last grid or inbox
    // part lets go, this expires and the next factory call builds a new object.
    std::weak_ptr<WindowCaptureMoves> moves;
};

// Finds or creates the page's one shared object. Without a service the result is null, which both
// factories pass on.
std::shared_ptr<WindowCaptureMoves> windowCaptureMoves(KorvaneViewerPage &page,
    KorvaneWorkspaceController &workspace, ViewerCloudService *service,
    const ViewerCaptureMovesSeams &seams)
{
    if (!service) {
        return nullptr;
    }
    // The link class has no Q_OBJECT macro, so it is searched for as a plain QObject by name among
    // the direct children, and then cast.
    auto *link = dynamic_cast<WindowCaptureMovesLink *>(
        page.findChild<QObject *>(WindowCaptureMovesLink::name(), Qt::FindDirectChildrenOnly));
    if (!link) {
        link = new WindowCaptureMovesLink(&page);
    }
    std::shared_ptr<WindowCaptureMoves> moves = link->moves.lock();
    if (!moves) {
        // The workspace, service and seams are used only here. While the object lives, a later
        // call gets it as it is and its own seams have no effect.
        moves = std::make_shared<WindowCaptureMoves>(page, workspace, *service, seams);
        link->moves = moves;
    }
    return moves;
}

} // namespace

ViewerProjectGridMovesFactory viewerCaptureMoves(
    ViewerCloudServiceHandle cloud, ViewerCaptureMovesSeams seams)
{
    // The service is looked up each time the factory runs, not when the factory is made.
    return [cloud, seams](KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
               -> std::shared_ptr<ViewerProjectGridProjectMoves> {
        return windowCaptureMoves(page, workspace, cloud.service(), seams);
    };
}

ViewerCloudInboxMovesFactory viewerCloudInboxMoves(
    ViewerCloudServiceHandle cloud, ViewerCaptureMovesSeams seams)
{
    return [cloud, seams](KorvaneViewerPage &page, KorvaneWorkspaceController &workspace,
               ViewerCloudInboxSources &sources) -> std::shared_ptr<ViewerCloudInboxMoves> {
        std::shared_ptr<WindowCaptureMoves> moves =
            windowCaptureMoves(page, workspace, cloud.service(), seams);
        // This also runs when a grid created the object earlier, so the inbox's sources reach the
        // page side whichever factory came first.
        if (moves) {
            moves->attachInbox(sources);
        }
        return moves;
    };
}

} // namespace korvane
