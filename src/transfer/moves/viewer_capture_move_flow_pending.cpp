// Moves whose outcome is unknown: kept per owner, settled from the projects' heads.
#include "transfer/moves/viewer_capture_move_flow.h"

#include "base/when_finished.h"
#include "shell/error_message.h"
#include "transfer/moves/capture_move_attempt_p.h"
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

bool ViewerCaptureMoveFlow::reconcilePending(
    const QString &accountId, const ViewerCloudLibrary &listing)
{
    const auto found = m_pending.constFind(accountId);
    if (found == m_pending.cend()) {
        return true;
    }
    const ViewerCaptureMoveOutcome outcome = found->reconcile(
        accountId, listedHeadRevisionKeys(listing), unavailableCloudProjectIds(listing));
    if (outcome == ViewerCaptureMoveOutcome::pending) {
        return false;
    }
    m_pending.remove(accountId);
    return true;
}

// Stands in for the refresh cycle's reconciliation: the move's heads decide, and while they
// cannot, moving stays off.
void ViewerCaptureMoveFlow::settlePending(
    const Attempt &attempt, const ViewerPendingCaptureMove &pending)
{
    if (!reconcilePending(attempt->accountId, attempt->listing)) {
        end(attempt);
        m_page.setStatus(uncertainCaptureMoveText(), true);
        return;
    }
    if (attempt->inboxSource) {
        // Not offered while the outcome was unknown; the inbox reloads with the settled heads.
        end(attempt);
        m_page.reloadInbox();
        m_page.closeSettledTabs(
            attempt->accountId, { pending.sourceProjectId, pending.targetProjectId });
        return;
    }
    const QString openProjectId = attempt->pinnedSource.projectId;
    const ViewerCloudProject *open = listedCloudProject(attempt->listing, openProjectId);
    if (openProjectId != pending.sourceProjectId && openProjectId != pending.targetProjectId) {
        chooseDestination(attempt, attempt->listing); // the settled move did not touch this tab
        return;
    }
    if (!open) {
        end(attempt);
        return;
    }
    // The open tab shows one side before the move: it moves on to the head that decided.
    end(attempt);
    m_page.showNewHead(*open, { pending.sourceProjectId, pending.targetProjectId });
}

bool ViewerCaptureMoveFlow::hasUnconfirmedMove() const
{
    const std::optional<QString> accountId = m_page.accountId();
    return accountId && m_pending.contains(*accountId);
}

void ViewerCaptureMoveFlow::recheckUnconfirmedMove()
{
    const std::optional<QString> accountId = m_page.accountId();
    if (!accountId || !m_pending.contains(*accountId) || running() || m_rechecking
        || m_page.isBusy()) {
        return;
    }
    m_rechecking = true;
    m_page.rebuild();
    const quint64 generation = m_page.accountGeneration();
    whenFinished(this, m_cloud.loadLibrary(),
        [this, generation, owner = *accountId](QFuture<ViewerCloudLibrary> loaded) {
            m_rechecking = false;
            if (!m_page.isActive() || m_page.accountGeneration() != generation
                || m_page.accountId() != owner) {
                return;
            }
            const std::optional<ViewerPendingCaptureMove> pending = pendingMove(owner);
            std::optional<ViewerCloudLibrary> listing;
            try {
                listing = loaded.result();
            } catch (...) {
                m_page.setStatus(viewerErrorMessage(std::current_exception()), true);
            }
            // Only a fresh listing may settle it: a cached one can show heads from before.
            if (pending && listing && isFreshCloudListing(*listing)
                && reconcilePending(owner, *listing)) {
                followSettledMove(owner, *pending, *listing);
            } else if (pending && listing) {
                m_page.setStatus(uncertainCaptureMoveText(), true);
            }
            m_page.rebuild();
        });
}

// Tabs of both projects that hold nothing unsent close, the open one moves on to its new head
// unless the inbox is shown, and the inbox reloads with the settled heads.
void ViewerCaptureMoveFlow::followSettledMove(const QString &ownerId,
    const ViewerPendingCaptureMove &settled, const ViewerCloudLibrary &listing)
{
    if (m_page.statusText() == uncertainCaptureMoveText()) {
        m_page.setStatus(QString(), false);
    }
    const QSet<QString> projects{ settled.sourceProjectId, settled.targetProjectId };
    const std::optional<QString> openProjectId = m_page.openCloudProjectId();
    const ViewerCloudProject *open =
        openProjectId ? listedCloudProject(listing, *openProjectId) : nullptr;
    if (open && projects.contains(open->projectId) && !m_page.inboxShown()) {
        m_page.showNewHead(*open, projects);
    } else {
        m_page.closeSettledTabs(ownerId, projects);
    }
    m_page.reloadInbox();
}

} // namespace korvane
