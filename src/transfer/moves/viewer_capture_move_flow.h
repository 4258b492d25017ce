#pragma once

#include "cloud/screens/viewer_cloud_inbox.h"
#include "library/grid_window/project_grid_project_moves.h"
#include "library/viewer_capture_move_destination.h"
#include "transfer/viewer_cloud_capture_move_publisher.h"
#include "transfer/viewer_pending_capture_move.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CaptureMoveCloud;
class CaptureMovePage;
struct CaptureMoveAttempt;
struct ViewerCloudLibrary;

// Moves photos chosen in the project grid of the owner's open cloud project, in the grid of the
// inbox package's unorganized photos, or in the cloud inbox, to another of the owner's cloud
// projects, or to a new one: the destination dialog, the target's latest package, the
// preflight, the two revision packages, the atomic publish, and a refresh of the page's cloud
// projects after it. Every check reads the page's own listing, which a refresh pass may replace
// at any wait; the pinned projects are compared by their revision keys. Each attempt holds its
// own ticket; a later attempt, an account change or a changed tab ends an earlier one silently.
// A publish whose outcome is unknown stays a pending move of its owner, and no move is offered
// until the page's refresh cycle settles it from the projects' heads (ViewerPendingMoveSource).
class ViewerCaptureMoveFlow : public QObject, public ViewerProjectGridProjectMoves
{
public:
    ViewerCaptureMoveFlow(
        CaptureMovePage &page, CaptureMoveCloud &cloud, QObject *parent = nullptr);
    ~ViewerCaptureMoveFlow() override;

    bool running() const override { return m_running != nullptr; }
    void moveCapturesToProject(const ViewerCaptureIdSet &captureIds) override;
    // The same move out of a source project of the cloud inbox while the inbox is shown: no tab
    // is involved, the source must stay registered with the same package and its photos
    // unarchived.
    void moveInboxCaptures(const ViewerCloudInboxSource &source, const QStringList &captureIds);

    // When moving is offered. The open tab is the owner's editable cloud project, listed active
    // in a fresh listing (not from the cache) with the open package as its head, the cloud
    // publishes moves and no move of the account waits for its outcome.
    bool canMoveProjectCaptures() const override;
    // The same for the open inbox package of unorganized photos.
    bool canMoveUnorganizedCaptures() const override;
    // As `canMoveProjectCaptures` without the publisher, and no tab of the open project holds
    // unsent edits.
    bool canMoveGridCaptures() const;
    // Signed in, the cloud publishes moves, the listing is fresh and no move of the account
    // waits for its outcome.
    bool canMoveCloudInboxCaptures() const;
    // The open tab's editors, or any tab of the owner's own project, hold unsent edits.
    bool hasCaptureMoveEditsForProject(const std::optional<QString> &projectId) const;

    // The move of `ownerId` whose outcome is not known yet.
    std::optional<ViewerPendingCaptureMove> pendingMove(const QString &ownerId) const;
    bool hasUnconfirmedMove() const override;
    // Asks the page for a refresh of the cloud projects, which settles the signed-in account's
    // pending move when the heads tell.
    void recheckUnconfirmedMove() override;
    // The refresh cycle's settlement (ViewerPendingMoveSource::settlePendingMove): the fresh
    // listing of a pass that began after the move was recorded decides it from the heads.
    std::optional<ViewerPendingCaptureMove> settlePendingMove(
        const QString &ownerId, const ViewerCloudLibrary &listing, quint64 passGeneration);
    // After a move settled: the uncertain text goes and the inactive tabs of both projects that
    // hold nothing unsent close.
    QFuture<void> closeSettledTabs(const QString &ownerId, const QSet<QString> &projectIds);

private:
    using Attempt = std::shared_ptr<CaptureMoveAttempt>;

    // Movable without the test of the publisher.
    bool projectMovesAllowed() const;
    void start(const Attempt &attempt);
    void chooseDestination(const Attempt &attempt);
    QFuture<QList<KorvaneFolder>> loadDestinationFolders(
        const Attempt &attempt, const QString &projectId);
    void startMove(const Attempt &attempt, const ViewerCaptureMoveDestination &destination);
    void openTarget(const Attempt &attempt);
    void runPreflight(const Attempt &attempt);
    void prepareMove(const Attempt &attempt);
    void publishMove(const Attempt &attempt);
    void finishSuccess(const Attempt &attempt);
    void fail(const Attempt &attempt, std::exception_ptr failure);
    void end(const Attempt &attempt);

    bool sameScope(const CaptureMoveAttempt &attempt) const;
    bool current(const CaptureMoveAttempt &attempt) const;
    bool inboxSourceCurrent(const CaptureMoveAttempt &attempt) const;
    bool pinnedSourceCurrent(const CaptureMoveAttempt &attempt) const;
    bool pinnedProjectsCurrent(const CaptureMoveAttempt &attempt) const;

    CaptureMovePage &m_page;
    CaptureMoveCloud &m_cloud;
    quint64 m_ticket = 0;
    std::optional<quint64> m_busyTicket; // the attempt that holds the page's busy flag
    Attempt m_running;
    QHash<QString, ViewerPendingCaptureMove> m_pending; // by owner id
};

} // namespace korvane
