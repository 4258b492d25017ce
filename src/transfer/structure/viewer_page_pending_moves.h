#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "transfer/viewer_pending_capture_move.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// What a window's photo moves answer about their moves whose outcome is unknown.
class ViewerPendingMoveSource
{
public:
    virtual ~ViewerPendingMoveSource();

    // A move of `accountId` was sent and its outcome is not known yet.
    virtual bool hasPendingMove(const QString &accountId) const = 0;
    // A tab of the owner's project `projectId` holds unsent edits (the shown tab's editors, or
    // another tab of the signed-in owner's own project).
    virtual bool hasCaptureMoveEdits(const QString &projectId) const
    {
        Q_UNUSED(projectId);
        return false;
    }
    // The pending move of `ownerId` when `listing` (a fresh one, of the refresh pass
    // `passGeneration`) decides it: removed and given back. None while the heads cannot tell, or
    // when the move was recorded during that pass or after it.
    virtual std::optional<ViewerPendingCaptureMove> settlePendingMove(
        const QString &ownerId, const ViewerCloudLibrary &listing, quint64 passGeneration) = 0;
    // After a move settled: the inactive tabs of `projectIds` owned by `ownerId` that hold
    // nothing unsent close, and the cloud inbox reloads. Ends when done, never fails.
    virtual QFuture<void> closeSettledTabs(
        const QString &ownerId, const QSet<QString> &projectIds) = 0;
};

// Where the parts of one page find its photo moves: the move flow reports through a child of
// the page, and the structure edits and the refresh cycle, made apart from it, ask that child.
class ViewerPagePendingMoves : public QObject
{
    Q_OBJECT

public:
    // The page's reporter, made on first use.
    static ViewerPagePendingMoves &of(QObject &page);
    // The moves reporting for `page` now; none without them.
    static ViewerPendingMoveSource *sourceOf(const QObject &page);
    // A move of `accountId` on `page` was sent and its outcome is not known yet.
    static bool pendingFor(const QObject &page, const QString &accountId);
    // The same for a tab's unsent edits of `projectId`; false without moves.
    static bool captureMoveEditsFor(const QObject &page, const QString &projectId);

    // Until it is replaced or cleared; the source clears it before it goes.
    void setSource(ViewerPendingMoveSource *source) { m_source = source; }

private:
    explicit ViewerPagePendingMoves(QObject *page);

    ViewerPendingMoveSource *m_source = nullptr;
};

} // namespace korvane
