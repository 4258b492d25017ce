/*
 * Runs one structure publish from draft to cloud revision. publish() takes a ticket, marks the
 * page busy and lets the writer build the package; the outcome then goes through publishPackage to
 * published() or failed(), and every path of these callbacks ends in finish(). The Run is shared
 * by the callbacks and carries the ticket, the scope and the promise behind the returned future.
 * m_editOperation holds the ticket that owns the page, so a late callback compares it with its own
 * before it touches the busy flag.
 */
#include "workspace/structure/structure_draft_publisher.h"

#include "base/async.h"
#include "base/background_outcome.h"
#include "shell/error_message.h"
#include "workspace/structure/structure_edit_page.h"
#include "workspace/structure/structure_edit_scope.h"
#include "workspace/structure/structure_publish_steps_p.h"
#include "workspace/structure/workspace_structure_cloud.h"

#include <QPromise>

namespace korvane {

using namespace structurePublishSteps;

// State of a single publish, kept alive by the callbacks that capture it. The artifact stays empty
// until the writer succeeds.
struct StructureDraftPublisher::Run
{
    quint64 ticket = 0;
    StructureEditScope scope;
    QString cloudProjectId;
    QString success;
    std::optional<ViewerCloudRevisionArtifact> artifact{};
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
};

StructureDraftPublisher::StructureDraftPublisher(
    StructureEditPage &page, WorkspaceStructureCloud &cloud, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_cloud(cloud)
    , m_writer(defaultWriter())
{
}

StructureDraftPublisher::Writer StructureDraftPublisher::defaultWriter()
{
    return
        [](const ViewerProjectPackage &base, const ViewerEditedPackageService::Documents &documents,
            const QString &selectedId, const ViewerRevisionOverrides &overrides) {
            return ViewerEditedPackageService().create(base, documents, selectedId, overrides);
        };
}

StructureDraftPublisher::~StructureDraftPublisher() = default;

// A run loses the page when its ticket is cleared or replaced, or when the page is no longer
// mounted.
bool StructureDraftPublisher::ownsPage(const Run &run) const
{
    return m_page.isMounted() && m_editOperation == run.ticket;
}

QFuture<void> StructureDraftPublisher::publish(
    const ViewerProjectStructureDraft &draft, const QString &progress, const QString &success)
{
    const std::optional<ViewerProjectPackage> shown = m_page.displayPackage();
    if (m_page.isBusy() || !m_cloud.canMoveGridCaptures() || !shown) {
        return QtFuture::makeReadyFuture();
    }
    // The scope and the project id are read before anything changes, so later checks compare with
    // the state at the start and the revision goes to that project.
    auto run = std::make_shared<Run>(Run{ ++m_draftGeneration, StructureEditScope(m_page, m_cloud),
        m_cloud.cloudProjectId().value_or(QString()), success });
    run->promise->start();
    QFuture<void> result = run->promise->future();

    m_editOperation = run->ticket;
    m_page.holdBusy(run->ticket);
    m_page.clearDraggedTreeCapture();
    m_page.setStatus(progress, false);

    using Written = BackgroundOutcome<ViewerCloudRevisionArtifact>;
    QFuture<Written> written;
    // A writer that throws at once becomes a failed outcome like one that fails later, so failed()
    // handles both and the busy flag is released.
    try {
        ViewerRevisionOverrides overrides;
        overrides.captures = draft.captures;
        overrides.folders = draft.folders;
        overrides.spaces = draft.spaces;
        written = outcomeOf(this, m_writer(*shown, {}, draft.focusId, overrides));
    } catch (...) {
        written = QtFuture::makeReadyFuture(Written::failure(std::current_exception()));
    }
    deliverTo(this, written, [this, run](Written outcome) {
        if (!outcome.isSuccess()) {
            failed(run, outcome.failure());
            return;
        }
        // Stored before any check, so finish() can dispose it on every path from here on.
        run->artifact = outcome.value();
        // If the user moved on during the writing, nothing is sent and the future ends normally.
        if (!ownsPage(*run) || !run->scope.holds()) {
            finish(run);
            return;
        }
        const QFuture<BackgroundOutcome<bool>> sent =
            publishedOutcome(this, m_cloud, *run->artifact, run->cloudProjectId);
        deliverTo(this, sent, [this, run](BackgroundOutcome<bool> result) {
            if (result.isSuccess()) {
                published(run);
            } else {
                failed(run, result.failure());
            }
        });
    });
    return result;
}

void StructureDraftPublisher::published(std::shared_ptr<Run> run)
{
    if (!ownsPage(*run) || !run->scope.holds()) {
        finish(run);
        return;
    }
    // The page is freed before the refresh, so a new edit may start meanwhile. If run 1 is
    // refreshing when run 2 starts, m_editOperation is 2 and finish() of run 1 leaves the busy
    // flag alone.
    m_editOperation.reset();
    m_page.releaseBusy(run->ticket);
    deliverTo(
        this, settled(this, [this] { return m_cloud.refreshCloudProjects(); }), [this, run](bool) {
            // The refresh result is ignored because the revision is already published. Only the
            // project is compared, so a tab change does not suppress the success text.
            if (m_page.isMounted() && m_cloud.cloudProjectId() == run->cloudProjectId) {
                m_page.setStatus(run->success, false);
            }
            finish(run);
        });
}

void StructureDraftPublisher::failed(std::shared_ptr<Run> run, std::exception_ptr failure)
{
    if (!isHeadConflict(failure)) {
        finish(run, failure);
        return;
    }
    // The local package stays as it is; the user reopens the newer revision first.
    if (ownsPage(*run) && run->scope.holds()) {
        // Unlike after a success, the page stays busy until this refresh ends, since finish()
        // releases it.
        m_page.setStatus(
            viewerErrorMessage(failure) + QStringLiteral(" Projekt osveži in nato poskusi znova."),
            true);
        deliverTo(this, settled(this, [this] { return m_cloud.refreshCloudProjects(); }),
            [this, run](bool) { finish(run); });
        return;
    }
    finish(run);
}

void StructureDraftPublisher::finish(const std::shared_ptr<Run> &run, std::exception_ptr failure)
{
    if (run->artifact) {
        run->artifact->dispose();
        run->artifact.reset();
    }
    if (ownsPage(*run)) {
        m_editOperation.reset();
        m_page.releaseBusy(run->ticket);
    }
    // The exception must be set before finish(), as a finished promise takes no more reports. The
    // page is already free when the caller hears of the end.
    if (failure) {
        run->promise->setException(failure);
    }
    run->promise->finish();
}

} // namespace korvane
