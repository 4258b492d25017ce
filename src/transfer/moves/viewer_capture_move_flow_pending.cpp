// Moves whose outcome is unknown: kept per owner, settled from the heads a refresh pass lists.
#include "transfer/moves/viewer_capture_move_flow.h"

#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/capture_move_ports.h"
#include "transfer/moves/capture_move_texts.h"

namespace korvane {

std::optional<ViewerPendingCaptureMove> ViewerCaptureMoveFlow::pendingMove(
    const QString &ownerId) const
{
    const auto found = m_pending.constFind(ownerId);
    return found == m_pending.cend() ? std::nullopt : std::optional(*found);
}

bool ViewerCaptureMoveFlow::hasUnconfirmedMove() const
{
    const std::optional<QString> accountId = m_page.accountId();
    return accountId && m_pending.contains(*accountId);
}

void ViewerCaptureMoveFlow::recheckUnconfirmedMove()
{
    const std::optional<QString> accountId = m_page.accountId();
    if (accountId && m_pending.contains(*accountId) && !running() && !m_page.isBusy()) {
        m_page.refreshCloudProjects(false);
    }
}

// A listing from the cache, or one loaded by a pass that began before the move was recorded,
// can show the heads from before it; the move stays pending then.
std::optional<ViewerPendingCaptureMove> ViewerCaptureMoveFlow::settlePendingMove(
    const QString &ownerId, const ViewerCloudLibrary &listing, quint64 passGeneration)
{
    const std::optional<ViewerPendingCaptureMove> pending = pendingMove(ownerId);
    if (!pending || !isFreshCloudListing(listing)
        || quint64(pending->refreshGeneration) >= passGeneration) {
        return std::nullopt;
    }
    const ViewerCaptureMoveOutcome outcome = pending->reconcile(
        ownerId, listedHeadRevisionKeys(listing), unavailableCloudProjectIds(listing));
    if (outcome == ViewerCaptureMoveOutcome::pending) {
        return std::nullopt;
    }
    m_pending.remove(ownerId);
    if (m_page.isActive()) {
        m_page.rebuild();
    }
    return pending;
}

QFuture<void> ViewerCaptureMoveFlow::closeSettledTabs(
    const QString &ownerId, const QSet<QString> &projectIds)
{
    if (!m_page.isActive() || m_page.accountId() != ownerId) {
        return QtFuture::makeReadyFuture();
    }
    if (m_page.statusText() == uncertainCaptureMoveText()) {
        m_page.setStatus(QString(), false);
    }
    return m_page.closeSettledTabs(ownerId, projectIds);
}

} // namespace korvane
