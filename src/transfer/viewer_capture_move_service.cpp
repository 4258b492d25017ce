/*
 * Plans a photo move, writes a new revision for the source and the target, reads both back and
 * hands them over together or not at all. prepare starts the two writes without waiting between
 * them; each finished write queues a read-back in one shared queue. Both sides report to a shared
 * CaptureMovePreparation, and preparedSideEnded waits for the second before finishPreparation
 * settles the promise. The state is changed only in continuations on the application object's
 * thread, while the read-backs work on copies.
 */
#include "transfer/viewer_capture_move_service.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/mutation_queue.h"
#include "base/uuid_v4.h"
#include "cloud/cloud_future.h"
#include "model/korvane_viewer_package_reader.h"

#include <QCoreApplication>
#include <QSet>

#include <array>
#include <exception>
#include <memory>

namespace korvane {

namespace {

// The values are indices into written, bases and structures, so the order source, target must
// match in all three.
enum PreparedMoveSide { preparedSource = 0, preparedTarget = 1 };

// One preparation in flight: what each side wrote and how the sides ended. Touched only on
// the UI thread; the read-backs take their values along and hand back their failures.
struct CaptureMovePreparation
{
    SharedPromise<ViewerPreparedCaptureMove> promise;
    ViewerCaptureMovePlan plan;
    // Filled once a side's write succeeds and kept when its read-back fails, so that the clean-up
    // still finds the package.
    std::array<std::optional<ViewerCloudRevisionArtifact>, 2> written;
    QList<std::exception_ptr> failures; // in the order they happened
    // Read-backs run one at a time, in the order the writes finish; they hold all they use.
    MutationQueue verifications{ MutationQueue::OnDestruction::leaveWorkRunning };
    int finishedSides = 0;
};

QString unreadableRevisionText(PreparedMoveSide side)
{
    return side == preparedSource ? QStringLiteral("Izvorna revizija premika ni veljavna.")
                                  : QStringLiteral("Ciljna revizija premika ni veljavna.");
}

// Opens the written package fully and checks it is the planned revision of the base project.
void verifyWrittenRevision(PreparedMoveSide side, const ViewerCloudRevisionArtifact &artifact,
    const QString &projectId, const QList<ViewerCapture> &plannedCaptures)
{
    const ViewerProjectPackage opened = KorvaneViewerPackageReader().openPackage(artifact.file);
    QSet<QString> openedIds;
    for (const ViewerCapture &capture : opened.captures) {
        openedIds.insert(capture.capture.id);
    }
    // Equal counts plus every planned id present means the same set of photos; order is not
    // compared. With a and b planned and a and c opened, the counts agree but b is missing. An id
    // planned twice also fails, since the set counts it once.
    bool valid = opened.project.id == projectId && opened.sha256 == artifact.sha256
        && openedIds.size() == plannedCaptures.size();
    for (const ViewerCapture &capture : plannedCaptures) {
        valid = valid && openedIds.contains(capture.capture.id);
    }
    // Before the throw, so a refused package leaves no extraction folder either.
    opened.removeExtractionFolder(); // opened whole, and off the UI thread
    if (!valid) {
        throw FormatException(unreadableRevisionText(side));
    }
}

void finishPreparation(const std::shared_ptr<CaptureMovePreparation> &state)
{
    // No failure means that both writes succeeded, so both optionals hold a value and may be
    // dereferenced.
    if (state->failures.isEmpty()) {
        state->promise.resolve(ViewerPreparedCaptureMove{
            state->plan, *state->written[preparedSource], *state->written[preparedTarget] });
        return;
    }
    // Every written package goes, the source's first, before the first failure is raised.
    QList<ViewerCloudRevisionArtifact> written;
    for (const auto &artifact : state->written) {
        if (artifact) {
            written.append(*artifact);
        }
    }
    QFuture<void> deleted = runInBackground([written] {
        for (const ViewerCloudRevisionArtifact &artifact : written) {
            artifact.disposeNow();
        }
    });
    // The outcome of the deletion is not looked at: the caller gets the first failure of the
    // preparation, not one from cleaning up.
    whenFinished(QCoreApplication::instance(), deleted,
        [state](QFuture<void>) { state->promise.fail(state->failures.constFirst()); });
}

// Counts a side once, whether it succeeded or failed. A failing side waits for the other, because
// a package still being written could not be deleted yet and would be left behind.
void preparedSideEnded(const std::shared_ptr<CaptureMovePreparation> &state)
{
    if (++state->finishedSides == 2) {
        finishPreparation(state);
    }
}

} // namespace

ViewerCaptureMoveService::ViewerCaptureMoveService(
    ViewerCaptureMovePlanner planner, RevisionWriter writer)
    : m_planner(std::move(planner))
    , m_writer(writer ? std::move(writer)
                      : RevisionWriter(
                          [](const ViewerProjectPackage &base, const QString &selectedCaptureId,
                              const ViewerRevisionOverrides &overrides) {
                              return ViewerEditedPackageService().create(
                                  base, {}, selectedCaptureId, overrides);
                          }))
{
}

QString ViewerCaptureMoveService::createRequestId()
{
    return makeUuidV4();
}

QFuture<ViewerPreparedCaptureMove> ViewerCaptureMoveService::prepare(const QStringList &selection,
    const ViewerProjectPackage &source, const ViewerProjectPackage &target,
    const std::optional<QString> &targetFolderId) const
{
    auto state = std::make_shared<CaptureMovePreparation>();
    // Planning comes before any write, so a refusal leaves nothing to clean up; it is returned as
    // a failed future rather than thrown.
    try {
        state->plan = m_planner.plan(selection, source, target, targetFolderId);
    } catch (...) {
        return failedFuture<ViewerPreparedCaptureMove>(std::current_exception());
    }
    // Pointers to the caller's packages, used only while this call runs. The continuations run
    // later and must not capture them, which is why the project id is copied below.
    const std::array<const ViewerProjectPackage *, 2> bases{ &source, &target };
    const std::array<const ViewerProjectStructureDraft *, 2> structures{
        &state->plan.sourceStructure, &state->plan.targetStructure
    };

    for (const PreparedMoveSide side : { preparedSource, preparedTarget }) {
        const ViewerProjectStructureDraft &structure = *structures[side];
        ViewerRevisionOverrides overrides;
        overrides.folders = structure.folders;
        overrides.spaces = structure.spaces;
        overrides.captures = structure.captures;
        QFuture<ViewerCloudRevisionArtifact> write;
        // A writer that throws at once is treated like one whose future fails. Leaving the loop
        // here instead would keep finishedSides below 2 while the other side may already be
        // writing.
        try {
            write = m_writer(*bases[side], structure.focusId, overrides);
        } catch (...) {
            write = failedFuture<ViewerCloudRevisionArtifact>(std::current_exception());
        }
        const QString projectId = bases[side]->project.id;
        whenFinished(QCoreApplication::instance(), write,
            [state, side, projectId](QFuture<ViewerCloudRevisionArtifact> done) {
                try {
                    state->written[side] = finishedResult(done);
                } catch (...) {
                    // Nothing was written, so there is no read-back and the side ends here.
                    state->failures.append(std::current_exception());
                    preparedSideEnded(state);
                    return;
                }
                // Copied for the read-back, which runs off the UI thread and must not touch the
                // shared state.
                const ViewerCloudRevisionArtifact artifact = *state->written[side];
                const QList<ViewerCapture> planned = side == preparedSource
                    ? state->plan.sourceStructure.captures
                    : state->plan.targetStructure.captures;
                // The failure travels back as a value, with a null pointer for success. It is
                // added to the list in the continuation, so failures changes on the UI thread
                // alone.
                QFuture<std::exception_ptr> verified = state->verifications.enqueue(
                    [side, artifact, projectId, planned]() -> std::exception_ptr {
                        try {
                            verifyWrittenRevision(side, artifact, projectId, planned);
                            return {};
                        } catch (...) {
                            return std::current_exception();
                        }
                    });
                whenFinished(QCoreApplication::instance(), verified,
                    [state](QFuture<std::exception_ptr> checked) {
                        if (const std::exception_ptr failure = checked.result()) {
                            state->failures.append(failure);
                        }
                        preparedSideEnded(state);
                    });
            });
    }
    return state->promise.future();
}

} // namespace korvane
