/*
 * Checks whether the floor levels may be edited, lets the user edit them in a dialog, and
 * publishes an altered list as a new revision. The steps run as callbacks that share one Run:
 * write the revision, send it, refresh the cloud projects. Failures of writing and sending meet in
 * failed(), and both success and failure lead to finish(), which disposes of the written artifact
 * and frees the page. Callbacks ask whether the page is still mounted before they touch it.
 */
#include "workspace/structure/floor_levels_flow.h"

#include "base/async.h"
#include "base/background_outcome.h"
#include "shell/error_message.h"
#include "workspace/structure/floor_level_list.h"
#include "workspace/structure/structure_edit_page.h"
#include "workspace/structure/structure_edit_scope.h"
#include "workspace/structure/structure_publish_steps_p.h"
#include "workspace/structure/workspace_structure_cloud.h"
#include "workspace/structure/workspace_structure_dialogs.h"

#include <QPointer>

#include <algorithm>

namespace korvane {

using namespace structurePublishSteps;

// State of one publication, kept alive by the shared pointers its callbacks hold. The artifact is
// empty until the writer succeeds.
struct FloorLevelsFlow::Run
{
    ViewerProjectPackage shown;
    QList<KorvaneFloorLevel> levels;
    QString cloudProjectId;
    std::optional<ViewerCloudRevisionArtifact> artifact;
};

// The page, the cloud and the dialogs are held by reference and must outlive the flow.
FloorLevelsFlow::FloorLevelsFlow(StructureEditPage &page, WorkspaceStructureCloud &cloud,
    WorkspaceStructureDialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_cloud(cloud)
    , m_dialogs(dialogs)
    , m_writer(StructureDraftPublisher::defaultWriter())
{
}

FloorLevelsFlow::~FloorLevelsFlow() = default;

void FloorLevelsFlow::manageFloorLevels()
{
    const PagePackage package = m_page.package();
    // One managed folder is enough to refuse. The test comes before the edit gate, so such a
    // project gets its own explanation first, and the status keeps its current error flag.
    if (package
        && std::any_of(package->folders.begin(), package->folders.end(),
            [](const KorvaneFolder &folder) { return folder.structureManaged; })) {
        m_page.setStatus(
            QStringLiteral("Etaže povezanega projekta uredi v Tarnelu."), m_page.statusIsError());
        return;
    }
    if (!m_page.requireEditAccess() || m_page.isBusy() || !package) {
        return;
    }
    if (!m_cloud.canMutateCloudProject() || !m_cloud.hasOpenCloudProjectRecord()
        || !m_cloud.hasCloudService() || !m_cloud.hasCurrentCloudHead()) {
        m_page.setStatus(
            QStringLiteral("Etaže lahko ureja lastnik najnovejše Cloud revizije."), true);
        return;
    }
    if (m_page.hasDirtyEdits()) {
        m_page.setStatus(
            QStringLiteral("Pred urejanjem etaž najprej shrani uredniške spremembe."), true);
        return;
    }
    QSet<QString> usedIds;
    for (const ViewerCapture &opened : package->captures) {
        if (opened.capture.floorLevelId) {
            usedIds.insert(*opened.capture.floorLevelId);
        }
    }
    // The dialog may stay open while the page moves on (another tab, or the project reopened
    // by synchronisation): its result belongs only to the revision it was opened on.
    const StructureEditScope scope(m_page, m_cloud);
    const QList<KorvaneFloorLevel> stored = package->project.floorLevels;
    QPointer<FloorLevelsFlow> self(this);
    m_dialogs.manageFloorLevels(stored, usedIds, m_page.dialogParent(),
        [self, scope, stored](const std::optional<QList<KorvaneFloorLevel>> &levels) {
            // The flow's existence is tested before its members are used. Busy is asked again
            // because other work may have started while the dialog was open, and publishing an
            // unchanged list would only create a needless revision.
            if (!self || !levels || !scope.unchanged() || self->m_page.isBusy()
                || sameFloorLevels(*levels, stored)) {
                return;
            }
            const std::optional<ViewerProjectPackage> shown = self->m_page.displayPackage();
            if (!shown) {
                return;
            }
            self->publish(std::make_shared<Run>(
                Run{ *shown, *levels, self->m_cloud.cloudProjectId().value_or(QString()), {} }));
        });
}

void FloorLevelsFlow::publish(std::shared_ptr<Run> run)
{
    m_page.setBusy(true);
    m_page.setStatus(QStringLiteral("Preverjam in objavljam strukturo etaž…"), false);
    using Written = BackgroundOutcome<ViewerCloudRevisionArtifact>;
    QFuture<Written> written;
    try {
        ViewerRevisionOverrides overrides;
        // Replaces only the floor levels; the rest of the project comes from the shown package.
        overrides.project = run->shown.project.copyWith({ .floorLevels = run->levels });
        written = outcomeOf(this, m_writer(run->shown, {}, run->shown.project.id, overrides));
    } catch (...) {
        // A writer that throws at once becomes a failed outcome, so it takes the same path as a
        // failure in the background.
        written = QtFuture::makeReadyFuture(Written::failure(std::current_exception()));
    }
    deliverTo(this, written, [this, run](Written outcome) {
        if (!outcome.isSuccess()) {
            failed(run, outcome.failure());
            return;
        }
        // Stored before sending, so that finish() can dispose of it even if sending fails.
        run->artifact = outcome.value();
        const QFuture<BackgroundOutcome<bool>> sent =
            publishedOutcome(this, m_cloud, *run->artifact, run->cloudProjectId);
        deliverTo(this, sent, [this, run](BackgroundOutcome<bool> result) {
            if (!result.isSuccess()) {
                failed(run, result.failure());
                return;
            }
            // The revision is published by now; without a page only the clean-up is left.
            if (!m_page.isMounted()) {
                finish(run);
                return;
            }
            m_page.setBusy(false);
            deliverTo(this, settled(this, [this] { return m_cloud.refreshCloudProjects(); }),
                [this, run](bool) {
                    if (m_page.isMounted()) {
                        m_page.setStatus(
                            QStringLiteral("Struktura etaž je sinhronizirana z Korvane Cloud."),
                            false);
                    }
                    finish(run);
                });
        });
    });
}

// Both kinds of failure show the error, but a head conflict also refreshes the cloud projects
// before finishing, so the page stays busy until that is over.
void FloorLevelsFlow::failed(std::shared_ptr<Run> run, std::exception_ptr failure)
{
    if (!m_page.isMounted()) {
        finish(run);
        return;
    }
    if (!isHeadConflict(failure)) {
        m_page.setStatus(
            QStringLiteral("Etaž ni bilo mogoče posodobiti: ") + viewerErrorMessage(failure), true);
        finish(run);
        return;
    }
    m_page.setStatus(
        viewerErrorMessage(failure) + QStringLiteral(" Osveži projekt in ponovno uredi etaže."),
        true);
    deliverTo(this, settled(this, [this] { return m_cloud.refreshCloudProjects(); }),
        [this, run](bool) { finish(run); });
}

// The artifact is disposed of even when the page is gone; a run that failed while writing has
// none.
void FloorLevelsFlow::finish(const std::shared_ptr<Run> &run)
{
    if (run->artifact) {
        run->artifact->dispose();
        run->artifact.reset();
    }
    if (m_page.isMounted()) {
        m_page.setBusy(false);
    }
}

} // namespace korvane
