/*
 * Decides the fate of a sent move by comparing the current heads of its two projects with the keys
 * recorded before and after it.
 */
#include "transfer/viewer_pending_capture_move.h"

namespace korvane {

ViewerCaptureMoveOutcome ViewerPendingCaptureMove::reconcile(const QString &owner,
    const QHash<QString, QString> &heads, const QSet<QString> &unavailableProjectIds) const
{
    if (owner != ownerId || unavailableProjectIds.contains(sourceProjectId)
        || unavailableProjectIds.contains(targetProjectId)) {
        return ViewerCaptureMoveOutcome::pending;
    }
    const auto headOf = [&heads](const QString &projectId) -> std::optional<QString> {
        const auto found = heads.constFind(projectId);
        return found == heads.constEnd() ? std::nullopt : std::optional(*found);
    };
    const std::optional<QString> sourceHead = headOf(sourceProjectId);
    const std::optional<QString> targetHead = headOf(targetProjectId);
    if (sourceHead == sourceRevisionKeyAfter && targetHead == targetRevisionKeyAfter) {
        return ViewerCaptureMoveOutcome::committed;
    }
    // An absent target head equals an empty expected key, so a move that creates its target stays
    // pending while that project is unlisted and the source is unchanged.
    if (sourceHead == expectedSourceRevisionKey && targetHead == expectedTargetRevisionKey) {
        return ViewerCaptureMoveOutcome::pending;
    }
    // A single side at its new head, say source after and target before, also ends here.
    return ViewerCaptureMoveOutcome::obsolete;
}

} // namespace korvane
