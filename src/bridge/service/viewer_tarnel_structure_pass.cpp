/*
 * Brings the linked project's rooms in line with the request by a chain of asynchronous steps. An
 * attempt downloads and opens the latest package, plans the rooms, saves the mappings and
 * publishes a revision only when the plan changed something. An Attempt object carries the
 * intermediate results from step to step, while the mappings live on the pass and so survive into
 * the next attempt. The steps report a number of preserved rooms when the pass is done and an
 * empty optional when a new attempt is needed; other failures leave through the future.
 */
#include "bridge/service/viewer_tarnel_structure_pass.h"

#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "bridge/service/viewer_tarnel_link_cloud.h"
#include "bridge/service/viewer_tarnel_steps_p.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "model/korvane_viewer_package_reader.h"

namespace korvane {

using tarnel_steps::always;
using tarnel_steps::chain;
using tarnel_steps::start;

// State shared by the steps and the cleanup of one attempt. `package` and `artifact` stay empty
// until their step has succeeded, which is how the cleanup knows what there is to dispose of.
struct ViewerTarnelStructurePass::Attempt
{
    int number = 0;
    ViewerCloudProject project;
    bool initialNameMatching = false;
    Instant now;
    std::optional<ViewerProjectPackage> package;
    std::optional<ViewerCloudRevisionArtifact> artifact;
    ViewerTarnelStructurePlan plan;
};

ViewerTarnelStructurePass::ViewerTarnelStructurePass(Link link)
    : m_link(std::move(link))
{
}

QFuture<int> ViewerTarnelStructurePass::run(
    const ViewerCloudProject &project, bool initialNameMatching)
{
    return attempt(0, project, initialNameMatching);
}

QFuture<int> ViewerTarnelStructurePass::attempt(
    int number, const ViewerCloudProject &project, bool initialNameMatching)
{
    auto current = std::make_shared<Attempt>();
    current->number = number;
    current->project = project;
    current->initialNameMatching = initialNameMatching;
    current->now = m_link.clock();
    QObject *context = m_link.service;
    // Each callback holds `self`, so the pass lives until its last step has ended. The pass must
    // therefore be owned by a shared_ptr before `run` is called; otherwise shared_from_this
    // throws.
    auto self = shared_from_this();
    // The package and the revision file never outlive the attempt.
    const QFuture<std::optional<int>> carried = always<std::optional<int>>(
        context, start([self, current] { return self->carryOut(current); }), [context, current] {
            const QFuture<void> artifactGone =
                current->artifact ? current->artifact->dispose() : QtFuture::makeReadyFuture();
            // The inner `always` disposes of the package even when disposing of the artifact
            // failed. The outer one ignores a cleanup failure, so the attempt's own outcome is
            // what gets passed on.
            return always<void>(context, artifactGone, [current] {
                return current->package ? current->package->dispose() : QtFuture::makeReadyFuture();
            });
        });
    return chain(context, carried, [self, current](const std::optional<int> &preserved) {
        // This tests whether there is a value, not whether it is above zero: a count of 0
        // preserved rooms also ends the pass.
        if (preserved) {
            return QtFuture::makeReadyFuture(*preserved);
        }
        // Attempts are numbered from 0. With kAttempts at 3, numbers 0 and 1 may be followed by
        // another, and a conflict in number 2 gives 2 + 1 >= 3 and ends in the failure.
        if (current->number + 1 >= kAttempts) {
            throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::conflict,
                QStringLiteral("Projekt se hkrati spreminja na drugi napravi. Tarnel bo "
                               "usklajevanje ponovil."));
        }
        // The project is read afresh because the one at hand describes the head that has just been
        // overtaken; publishing on it would conflict again.
        return chain(self->m_link.service, self->m_link.confirmProject(self->m_link.projectId),
            [self, current](const std::optional<ViewerCloudProject> &next) {
                if (!next) {
                    throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::projectUnavailable,
                        QStringLiteral("Povezani projekt ni več na voljo."));
                }
                return self->attempt(current->number + 1, *next, false);
            });
    });
}

QFuture<std::optional<int>> ViewerTarnelStructurePass::carryOut(
    const std::shared_ptr<Attempt> &attempt)
{
    // A throw here, before there is any future, is still turned into a failed future by `start` in
    // `attempt`, so the cleanup runs all the same.
    m_link.run->accountCheck();
    auto self = shared_from_this();
    QObject *context = m_link.service;
    const QFuture<QString> file = m_link.cloud->downloadLatest(attempt->project);
    const QFuture<ViewerProjectPackage> opened = chain(
        context, file, [](const QString &path) { return KorvaneViewerPackageReader().open(path); });
    return chain(context, opened, [self, attempt](const ViewerProjectPackage &package) {
        // Stored before `plan` can throw, since the cleanup finds the package only through the
        // attempt.
        attempt->package = package;
        return self->plan(attempt);
    });
}

QFuture<std::optional<int>> ViewerTarnelStructurePass::plan(const std::shared_ptr<Attempt> &attempt)
{
    const ViewerProjectPackage &package = *attempt->package;
    // Checked before the mappings and the connection record are touched, so a foreign package
    // leaves both as they were.
    if (package.project.id != m_link.projectId) {
        throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::invalidProject,
            QStringLiteral("Cloud paket ne pripada povezavi Tarnel."));
    }
    attempt->plan =
        planTarnelRoomStructure(package, attempt->project.projectName, m_link.run->request(),
            m_link.projectId, m_mappings, attempt->initialNameMatching, attempt->now);
    // The mappings are kept in every attempt, also when nothing changed.
    Json &record = m_link.run->records()[m_link.recordIndex];
    record["roomMappings"] = tarnelMappingsJson(m_mappings);
    // Name matching is for the first attempt only: the saved record turns it off for later passes,
    // and `attempt` passes false when it starts over.
    record["initialNameMatching"] = false;
    auto self = shared_from_this();
    return chain(m_link.service, m_link.service->saveGrants(m_link.run->records()),
        [self, attempt]() -> QFuture<std::optional<int>> {
            if (!attempt->plan.changed) {
                return QtFuture::makeReadyFuture(std::optional(attempt->plan.preservedRooms));
            }
            return self->publish(attempt);
        });
}

QFuture<std::optional<int>> ViewerTarnelStructurePass::publish(
    const std::shared_ptr<Attempt> &attempt)
{
    m_link.run->accountCheck();
    // Uses the same `now` as the plan, so both work from one moment even though saving the record
    // took time in between.
    const ViewerRevisionOverrides overrides = tarnelRevisionOverrides(
        *attempt->package, m_link.run->request(), m_mappings, attempt->plan, attempt->now);
    auto self = shared_from_this();
    QObject *context = m_link.service;
    const QFuture<ViewerCloudRevisionArtifact> written =
        ViewerEditedPackageService().create(*attempt->package, {}, QString(), overrides);
    const QFuture<void> published =
        chain(context, written, [self, attempt](const ViewerCloudRevisionArtifact &artifact) {
            // Handed to the attempt first, so that an artifact refused by the size or account
            // check below is still disposed of.
            attempt->artifact = artifact;
            ViewerTarnelBridgeService::checkArtifactSize(artifact.byteLength);
            self->m_link.run->accountCheck();
            return self->m_link.cloud->publishRevision(
                attempt->project.withProjectName(self->m_link.run->request().projectName),
                artifact);
        });
    // The promise is handled by hand because `chain` would pass a head conflict on as a failure.
    // Here it has to become an empty result, which `attempt` takes as the sign to start over.
    auto promise = std::make_shared<QPromise<std::optional<int>>>();
    promise->start();
    QFuture<std::optional<int>> result = promise->future();
    whenFinished(context, published, [promise, attempt](QFuture<void> done) {
        try {
            tarnel_steps::requireOutcome(done);
            promise->addResult(std::optional(attempt->plan.preservedRooms));
        } catch (const ViewerCloudHeadConflictException &) {
            promise->addResult(std::optional<int>()); // another device published first
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return result;
}

} // namespace korvane
