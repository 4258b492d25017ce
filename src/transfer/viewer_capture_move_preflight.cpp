/*
 * Takes one or two projects, one after the other, through registration, loading and checking of
 * their review state, and reports a single outcome. registerMove fills a shared PreflightRun and
 * starts checkPreflightSide at side 0; its continuation calls it again with the next index until
 * the sides are used up. The continuations hold the run, which keeps it alive between the
 * asynchronous steps. Failures of a run end in endPreflight, which translates them into the
 * preflight's own exception. Whether the run is still current is asked again after each wait,
 * because the account may change meanwhile.
 */
#include "transfer/viewer_capture_move_preflight.h"

#include "cloud/cloud_future.h"
#include "review/review_failure.h"
#include "review/review_gateway.h"
#include "review/viewer_review_contexts.h"
#include "transfer/viewer_capture_move_team_access.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace korvane {

namespace {

// The review registration of one side took longer than the preflight allows.
struct PreflightWaitExpired
{
};

// Copies, not references: the checks go on after registerMove has returned.
struct PreflightSide
{
    ViewerProjectPackage package;
    ViewerCloudProject project;
};

struct PreflightRun
{
    SharedPromise<void> promise;
    QString ownerId;
    QPointer<ViewerCaptureMoveTeamAccess> team;
    std::function<bool()> isCurrent;
    QList<PreflightSide> sides;
    std::chrono::milliseconds timeout{};
    // Set by the listeners and not reset: an account that goes from A to B and back to A passes
    // the id comparison in stillCurrent, yet the run still counts as changed.
    bool changed = false;
    QList<QMetaObject::Connection> listeners;

    // The QPointer turns null when the team object is destroyed, so it is tested before it is
    // used. An account id of none differs from any ownerId and also makes the run stale.
    bool stillCurrent() const
    {
        return !changed && isCurrent() && team && team->currentAccountId() == ownerId;
    }

    void requireCurrent() const
    {
        if (!stillCurrent()) {
            throw ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure::changed);
        }
    }
};

// Rethrows the stored exception to sort it by type. A run that is no longer current turns
// time-outs, review failures and unknown exceptions into changed, since the change explains them
// better than the error itself.
ViewerCaptureMovePreflightFailure preflightFailureOf(
    const PreflightRun &run, std::exception_ptr failure)
{
    using Failure = ViewerCaptureMovePreflightFailure;
    const bool current = run.stillCurrent();
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerCaptureMovePreflightException &preflight) {
        // A failure that already has its kind keeps it, even when the run is stale: review items
        // that were found stay rejected.
        return preflight.failure();
    } catch (const PreflightWaitExpired &) {
        return current ? Failure::timedOut : Failure::changed;
    } catch (const ReviewException &review) {
        if (!current) {
            return Failure::changed;
        }
        // An account change or conflict reported by the review service means the same as a change
        // noticed here; its other kinds are refusals.
        return review.kind() == ReviewFailure::accountChanged
                || review.kind() == ReviewFailure::conflict
            ? Failure::changed
            : Failure::rejected;
    } catch (...) {
        return current ? Failure::rejected : Failure::changed;
    }
}

void endPreflight(const std::shared_ptr<PreflightRun> &run, std::exception_ptr failure = {})
{
    // The connections go before the outcome is reported; a change they have already noted stays in
    // run->changed, where preflightFailureOf still sees it.
    for (const QMetaObject::Connection &listener : std::as_const(run->listeners)) {
        QObject::disconnect(listener);
    }
    run->listeners.clear();
    if (failure) {
        run->promise.fail(ViewerCaptureMovePreflightException(preflightFailureOf(*run, failure)));
    } else {
        run->promise.resolve();
    }
}

// The registration and the review it returns, bounded by the preflight's time-out.
QFuture<ReviewSnapshot> registerWithin(QPointer<ViewerCaptureMoveTeamAccess> team,
    const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts,
    std::chrono::milliseconds timeout)
{
    SharedPromise<ReviewSnapshot> waited;
    QObject *context = QCoreApplication::instance();
    // Started before the registration, so one time-out covers both calls: with 20000 ms, a
    // registration that takes 15 seconds leaves 5 for loading the review. Each side gets its own
    // time-out.
    QTimer::singleShot(timeout, context,
        [waited] { waited.fail(std::make_exception_ptr(PreflightWaitExpired{})); });
    QFuture<ReviewSnapshot> registration;
    // A throw from the call itself becomes a failed future, so the continuation below handles both
    // ways of failing.
    try {
        registration = team->reviewGateway().registerReviewContext(scope, contexts);
    } catch (...) {
        registration = failedFuture<ReviewSnapshot>(std::current_exception());
    }
    whenFinished(context, registration, [waited, team, scope](QFuture<ReviewSnapshot> registered) {
        // The time-out came first: a late registration must not start loading a review nobody
        // waits for.
        if (waited.isFinished()) {
            return;
        }
        if (!team) {
            waited.fail(
                ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure::changed));
            return;
        }
        try {
            // Waited on only for its failure; the snapshot it carries is dropped and the review is
            // loaded separately.
            registered.waitForFinished();
        } catch (...) {
            waited.fail(std::current_exception());
            return;
        }
        QFuture<ReviewSnapshot> load;
        try {
            load = team->reviewGateway().loadReview(scope, std::nullopt);
        } catch (...) {
            waited.fail(std::current_exception());
            return;
        }
        whenFinished(QCoreApplication::instance(), load, [waited](QFuture<ReviewSnapshot> loaded) {
            try {
                waited.resolve(loaded.result());
            } catch (...) {
                waited.fail(std::current_exception());
            }
        });
    });
    return waited.future();
}

// Checks the side at index and moves on from the continuation, so the target is not registered
// until the source has passed. An index equal to the number of sides, 1 or 2, means that all have
// passed.
void checkPreflightSide(const std::shared_ptr<PreflightRun> &run, qsizetype index)
{
    try {
        if (index == run->sides.size()) {
            run->requireCurrent();
            endPreflight(run);
            return;
        }
        run->requireCurrent();
        const PreflightSide &side = run->sides.at(index);
        const ViewerCloudBackup &latest = side.project.latestBackup;
        const QString &projectId = side.package.project.id;
        // The opened package must be the project's latest backup, owned by this account. Revision
        // key and hash are both compared with the package's hash, so a package opened before a
        // newer backup was stored ends as changed.
        if (latest.userId != run->ownerId || side.project.projectId != projectId
            || latest.projectId != projectId || latest.revisionKey != side.package.sha256
            || latest.sha256 != side.package.sha256) {
            throw ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure::changed);
        }
        const ReviewScope scope(run->ownerId, projectId, latest.revisionKey);
        validateViewerReviewPackageScope(side.package, scope);
        const QList<ReviewCaptureContext> contexts = viewerReviewContextsForPackage(side.package);
        whenFinished(QCoreApplication::instance(),
            registerWithin(run->team, scope, contexts, run->timeout),
            [run, index, scope](QFuture<ReviewSnapshot> done) {
                try {
                    const ReviewSnapshot snapshot = done.result();
                    run->requireCurrent();
                    validateViewerReviewSnapshotForPackage(
                        run->ownerId, run->sides.at(index).package, scope, snapshot);
                    // Existing requests or comments refuse the move; only an empty review lets the
                    // run go on.
                    if (!snapshot.requests().isEmpty() || !snapshot.comments().isEmpty()) {
                        throw ViewerCaptureMovePreflightException(
                            ViewerCaptureMovePreflightFailure::rejected);
                    }
                } catch (...) {
                    endPreflight(run, std::current_exception());
                    return;
                }
                // Outside the try, because the next side reports its own failures; one caught here
                // as well would end the run twice.
                checkPreflightSide(run, index + 1);
            });
    } catch (...) {
        endPreflight(run, std::current_exception());
    }
}

} // namespace

QFuture<void> ViewerCaptureMovePreflight::registerMove(const QString &ownerId,
    const std::optional<ViewerProjectPackage> &targetPackage, ViewerCaptureMoveTeamAccess *team,
    std::function<bool()> isCurrent, const ViewerProjectPackage &sourcePackage,
    const ViewerCloudProject &sourceProject,
    const std::optional<ViewerCloudProject> &targetProject) const
{
    using Failure = ViewerCaptureMovePreflightFailure;
    if (!team) {
        return failedFuture<void>(ViewerCaptureMovePreflightException(Failure::unavailable));
    }
    auto run = std::make_shared<PreflightRun>();
    run->ownerId = ownerId;
    run->team = team;
    // Calling an empty std::function throws, so a missing callback is replaced by one that always
    // agrees.
    run->isCurrent = isCurrent ? std::move(isCurrent) : std::function<bool()>([] { return true; });
    run->timeout = m_timeout;
    // The connections live as long as the team unless they are cut; a weak pointer keeps them from
    // holding the run and its packages.
    const std::weak_ptr<PreflightRun> weakRun = run;
    run->listeners.append(QObject::connect(team, &ViewerCaptureMoveTeamAccess::accountIdChanged,
        team, [weakRun, ownerId](const std::optional<QString> &accountId) {
            if (const auto live = weakRun.lock(); live && accountId != ownerId) {
                live->changed = true;
            }
        }));
    // Without the stream a later account change would go unnoticed, so its end already counts as a
    // change.
    run->listeners.append(
        QObject::connect(team, &ViewerCaptureMoveTeamAccess::accountStreamEnded, team, [weakRun] {
            if (const auto live = weakRun.lock()) {
                live->changed = true;
            }
        }));
    try {
        run->requireCurrent();
        // A package without its project, or the reverse, cannot be checked against a latest
        // backup.
        if (targetPackage.has_value() != targetProject.has_value()) {
            throw ViewerCaptureMovePreflightException(Failure::rejected);
        }
    } catch (...) {
        endPreflight(run, std::current_exception());
        return run->promise.future();
    }
    run->sides.append({ sourcePackage, sourceProject });
    if (targetPackage) {
        run->sides.append({ *targetPackage, *targetProject });
    }
    checkPreflightSide(run, 0);
    return run->promise.future();
}

} // namespace korvane
