/*
 * Hands the settling of a pending photo move from a cloud pass to the page's move source. The
 * source is looked up at each call and not stored, so a page that has gone, or one without a
 * source, simply yields no move.
 */
#include "sync/page/viewer_cloud_sync_parts.h"

#include "shell/page/korvane_viewer_page.h"
#include "sync/page/cloud_sync_parts.h"
#include "transfer/structure/viewer_page_pending_moves.h"

#include <QPointer>

namespace korvane {

namespace {

ViewerPendingMoveSource *pendingMovesOf(const QPointer<KorvaneViewerPage> &page)
{
    return page ? ViewerPagePendingMoves::sourceOf(*page) : nullptr;
}

class WindowPendingMoves : public CloudPendingMoves
{
public:
    explicit WindowPendingMoves(KorvaneViewerPage &page)
        : m_page(&page)
    {
    }

    // The arguments go through unchanged; nullopt can mean either that there is no source or that
    // the source returned no move.
    std::optional<ViewerPendingCaptureMove> settle(
        const QString &ownerId, const ViewerCloudLibrary &library, quint64 passGeneration) override
    {
        ViewerPendingMoveSource *moves = pendingMovesOf(m_page);
        return moves ? moves->settlePendingMove(ownerId, library, passGeneration) : std::nullopt;
    }

private:
    QPointer<KorvaneViewerPage> m_page;
};

} // namespace

std::shared_ptr<CloudPendingMoves> viewerPendingMovesOf(KorvaneViewerPage &page)
{
    return std::make_shared<WindowPendingMoves>(page);
}

} // namespace korvane
