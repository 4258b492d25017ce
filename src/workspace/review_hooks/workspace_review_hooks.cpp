/*
 * Joins the review to a workspace page. useWorkspaceReview moves the seams' review controller into
 * one shared WorkspaceReviewHooks and fills the seams with adapters that forward to it; the hooks
 * attach to the workspace and page when the layout parts are made. Which review applies is worked
 * out afresh on each request: bindingFacts gathers the state of page, archive and cloud, and free
 * rule functions decide from it. After each update of the photo area the wrapped part calls
 * afterRebuild, so the controller follows what the page now shows.
 */
#include "workspace/review_hooks/workspace_review_hooks.h"

#include "cloud/viewer_cloud_gateway.h"
#include "cloud/viewer_cloud_team_gateway.h"
#include "editing/edit_controller.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_panel.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_real_parts.h"
#include "workspace/review_hooks/hooked_review_controller.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_seams.h"

#include <algorithm>

namespace korvane {

ReviewCloudFacts::~ReviewCloudFacts() = default;

WorkspaceReviewHooks::WorkspaceReviewHooks(std::unique_ptr<WorkspaceReviewController> controller,
    std::unique_ptr<ReviewCloudFacts> cloud, std::unique_ptr<ReviewActivation> activation)
    : m_controller(std::move(controller))
    , m_cloud(std::move(cloud))
    , m_activation(std::move(activation))
    , m_owner([this] { return currentReviewBinding(); })
{
    // Both callbacks capture this, so the hooks must stay at one address for as long as the
    // controller lives; useWorkspaceReview keeps them behind a shared_ptr.
    if (!m_controller) {
        m_controller = std::make_unique<ViewerReviewController>(
            [this] { return currentReviewBinding(); }, [this] { return allowsReviewWrites(); });
    }
}

WorkspaceReviewHooks::~WorkspaceReviewHooks()
{
    dispose(); // the controller lets go of the local store before the store goes
}

void WorkspaceReviewHooks::attachPage(KorvaneViewerPage &page)
{
    m_cloud->attach(page);
}

void WorkspaceReviewHooks::attach(KorvaneWorkspaceController &workspace, ViewerCloudGateway *cloud)
{
    m_workspace = &workspace;
    // Held as a QPointer, so it turns null by itself when the service is destroyed; m_workspace is
    // a plain pointer that the hooks don't own.
    m_cloudService = cloud;
    // The page shows every change of the review, on the next frame: a change seen while the
    // page rebuilds must not rebuild it again within.
    if (auto *viewer = dynamic_cast<ViewerReviewController *>(m_controller.get())) {
        // Drops every connection to this signal, whoever made it, so attaching twice doesn't
        // schedule two rebuilds per change. Other listeners have to connect after attach.
        QObject::disconnect(viewer, &ViewerReviewController::changed, nullptr, nullptr);
        QObject::connect(viewer, &ViewerReviewController::changed, viewer, [this] {
            if (m_workspace && m_workspace->layout() && !m_disposed) {
                m_workspace->layout()->scheduleRebuild();
            }
        });
        // Given as a function instead of a widget, so the parent is the one the page reports at
        // the time of the call, and null before attachment.
        viewer->setDialogParent([this]() -> QWidget * {
            return m_workspace ? m_workspace->page().dialogParent() : nullptr;
        });
    }
}

// Null in three cases: no cloud service, a service already disposed, or one without a team
// gateway.
ReviewGateway *WorkspaceReviewHooks::teamReviewGateway() const
{
    if (!m_cloudService || m_cloudService->isDisposed()) {
        return nullptr;
    }
    ViewerCloudTeamGateway *teams = m_cloudService->teamGateway();
    return teams ? &teams->reviewGateway() : nullptr;
}

ReviewBindingFacts WorkspaceReviewHooks::bindingFacts() const
{
    ReviewBindingFacts facts;
    if (!m_workspace) {
        // Before attachment the facts claim a page being disposed and leave the rest at their
        // defaults, so the rules need no separate case for a missing workspace.
        facts.disposing = true;
        return facts;
    }
    WorkspacePage &page = m_workspace->page();
    const PageViewState &view = page.view();
    facts.disposing = page.liveness().isDisposing();
    facts.package = view.package;
    facts.capture = view.selectedCapture;
    facts.photoShown = view.photoBytes.has_value();
    facts.busy = page.status().isBusy();
    // One editor in one of the three states is enough, and it need not be that of the selected
    // capture: two untouched editors and a third with a pending draft give true.
    facts.uncommittedEdits = std::any_of(view.editors.cbegin(), view.editors.cend(),
        [](const std::shared_ptr<ViewerEditController> &editor) {
            return editor->isDirty() || editor->hasUnpublishedChanges()
                || editor->hasPendingDraft();
        });
    // The refresh has to come before the ids are read, or captures archived since the last refresh
    // would be missed. It makes this const method more than a plain read.
    m_workspace->archive().refresh();
    facts.archivedCaptureIds = m_workspace->archivedCaptureIds();
    facts.captureArchived =
        view.selectedCapture && facts.archivedCaptureIds.contains(view.selectedCapture->capture.id);
    facts.cloudProjectId = view.cloudProjectId;
    facts.cloudOwnerId = view.cloudOwnerId;
    facts.teamShared = view.sharedProject != nullptr;
    facts.localGateway = m_activation->localGateway();
    facts.teamGateway = page.hasCloudService() ? teamReviewGateway() : nullptr;
    // The share is asked for only when the tab is team-shared, and the latest revision below only
    // when it has a cloud project id, so a local tab carries neither.
    facts.share = facts.teamShared ? m_cloud->share() : std::nullopt;
    if (view.cloudProjectId) {
        facts.latestRevisionSha256 = m_cloud->latestRevisionSha256(*view.cloudProjectId);
    }
    facts.now = Instant::now();
    facts.accountGeneration = m_cloud->accountGeneration();
    return facts;
}

std::optional<ViewerReviewBinding> WorkspaceReviewHooks::currentReviewBinding() const
{
    return reviewBindingFor(bindingFacts());
}

std::shared_ptr<const ViewerProjectPackage> WorkspaceReviewHooks::verifiedLocalReviewPackage() const
{
    // The namespace prefix is required: unqualified, the name would find this member, which takes
    // no arguments. The visibility functions below are qualified for the same reason.
    return korvane::verifiedLocalReviewPackage(bindingFacts());
}

void WorkspaceReviewHooks::activateReview(bool background)
{
    if (!m_workspace) {
        return;
    }
    // The package is passed as a function, not a value, so each call verifies against the page's
    // state at that moment.
    m_activation->activate(background, m_panelOpen, m_workspace->page().liveness(), *m_controller,
        [this] { return verifiedLocalReviewPackage(); });
}

void WorkspaceReviewHooks::toggleReviewPanel()
{
    // The flag flips before the rebuild because buildReviewPanel reads it. From closed, the first
    // call sets true, rebuilds and activates; the second sets false, rebuilds and ends drawing.
    m_panelOpen = !m_panelOpen;
    if (m_workspace) {
        m_workspace->page().rebuild();
    }
    if (m_panelOpen) {
        activateReview();
    } else {
        m_controller->setDrawing(false);
    }
}

void WorkspaceReviewHooks::showReviewPanel()
{
    if (m_panelOpen) {
        // Toggling here would close the open panel.
        activateReview();
    } else {
        toggleReviewPanel();
    }
}

bool WorkspaceReviewHooks::hasPendingReviewInteraction() const
{
    // The canvas's own placing of a review item shows as the controller's placing modes.
    return m_controller->hasPendingInteraction() || m_controller->placingComment();
}

bool WorkspaceReviewHooks::allowsReviewWrites() const
{
    // Before attachment there is no publishing to wait for, so writes are allowed.
    return !m_workspace || !m_workspace->page().cloudSync().isPublishingLinkedStructure();
}

QList<ReviewComment> WorkspaceReviewHooks::visibleReviewComments(
    const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const
{
    // A snapshot passed by the caller wins over the controller's current one; the same holds for
    // the requests, so an export can keep to the state it took at its start.
    return korvane::visibleReviewComments(capture.capture,
        snapshot ? snapshot : m_controller->snapshot(), m_controller->commentDisplay());
}

QList<MissingMeasurementRequest> WorkspaceReviewHooks::visibleReviewRequests(
    const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const
{
    // With missing measurements switched off the list is empty, which also takes their influence
    // out of reviewHiddenLineIds and reviewExportPainter, since both get their requests here.
    if (!m_controller->missingVisible()) {
        return {};
    }
    return korvane::visibleReviewRequests(
        capture.capture, snapshot ? snapshot : m_controller->snapshot());
}

QSet<QString> WorkspaceReviewHooks::reviewHiddenLineIds(
    const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const
{
    const QSet<QString> pageHidden = m_workspace
        ? m_workspace->page().view().hiddenLineIds.value(capture.capture.id)
        : QSet<QString>();
    // The lines the page itself hides for this capture are combined with the visible requests;
    // without a workspace the page's share is an empty set.
    return korvane::reviewHiddenLineIds(
        capture.capture, pageHidden, visibleReviewRequests(capture, snapshot));
}

ReviewExportPainter WorkspaceReviewHooks::reviewExportPainter(
    const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const
{
    return korvane::reviewExportPainter(
        visibleReviewComments(capture, snapshot), visibleReviewRequests(capture, snapshot));
}

// Only a ViewerReviewController can feed the panel, so another controller gives null, as do a
// closed panel, an unattached workspace and disposed hooks. The panel is created without a parent,
// which leaves placing it to the caller.
QWidget *WorkspaceReviewHooks::buildReviewPanel(const MeasurementDocument &document)
{
    auto *viewer = dynamic_cast<ViewerReviewController *>(m_controller.get());
    if (!m_panelOpen || !viewer || !m_workspace || m_disposed) {
        return nullptr;
    }
    return new ViewerReviewPanel(*viewer, document, [this] { toggleReviewPanel(); });
}

void WorkspaceReviewHooks::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set before anything is torn down: a change signalled during disposal then schedules no
    // rebuild, and the destructor's call after an explicit dispose returns at once.
    m_disposed = true;
    // The controller goes first because it may still use the local store, which is disposed after
    // it. The local gateway can be null.
    m_controller->dispose();
    if (ReviewGateway *local = m_activation->localGateway()) {
        local->dispose();
    }
}

void WorkspaceReviewHooks::afterRebuild()
{
    if (!m_workspace || !m_workspace->page().liveness().isActive()) {
        return;
    }
    // The controller follows the new binding before the owner's registration is prepared. A page
    // that is no longer active gets neither.
    m_controller->sync();
    m_owner.prepare(m_activation->localGateway());
}

namespace {

// Forwards the workspace's review commands to the hooks and shares their ownership, so they live
// at least as long as this adapter.
class HookedActivation : public WorkspaceReviewActivation
{
public:
    explicit HookedActivation(std::shared_ptr<WorkspaceReviewHooks> hooks)
        : m_hooks(std::move(hooks))
    {
    }
    void activateReview(bool background) override { m_hooks->activateReview(background); }
    void showReviewPanel() override { m_hooks->showReviewPanel(); }
    void toggleReviewPanel() override { m_hooks->toggleReviewPanel(); }
    bool isReviewPanelOpen() const override { return m_hooks->isReviewPanelOpen(); }
    bool hasReviewPanel() const override { return true; }
    QWidget *buildReviewPanel(const MeasurementDocument &document) override
    {
        return m_hooks->buildReviewPanel(document);
    }

private:
    std::shared_ptr<WorkspaceReviewHooks> m_hooks;
};

// What exports draw: the review the hooks show, for the snapshot an export took.
class HookedExportReview : public WorkspaceExportReview
{
public:
    explicit HookedExportReview(std::shared_ptr<WorkspaceReviewHooks> hooks)
        : m_hooks(std::move(hooks))
    {
    }
    std::optional<ViewerReviewBinding> binding() const override
    {
        return m_hooks->currentReviewBinding();
    }
    std::optional<ReviewSnapshot> snapshot() const override
    {
        // Read from the controller at the time of the call. Passing the result back into
        // hiddenLineIds and painter keeps both on one state even if the review changes in between;
        // an empty one falls back to the current snapshot.
        return m_hooks->controller().snapshot();
    }
    QSet<QString> hiddenLineIds(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const override
    {
        return m_hooks->reviewHiddenLineIds(capture, snapshot);
    }
    Painter painter(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const override
    {
        return m_hooks->reviewExportPainter(capture, snapshot);
    }

private:
    std::shared_ptr<WorkspaceReviewHooks> m_hooks;
};

// The photo area, after which the review follows every rebuild.
class ReviewFollowingPart : public WorkspacePart
{
public:
    ReviewFollowingPart(
        std::unique_ptr<WorkspacePart> part, std::shared_ptr<WorkspaceReviewHooks> hooks)
        : m_part(std::move(part))
        , m_hooks(std::move(hooks))
    {
    }
    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        // The wrapped part updates first, so afterRebuild runs against the photo area just brought
        // up to date. Its widget is returned unchanged.
        QWidget *widget = m_part->update(facts);
        m_hooks->afterRebuild();
        return widget;
    }

private:
    std::unique_ptr<WorkspacePart> m_part;
    std::shared_ptr<WorkspaceReviewHooks> m_hooks;
};

} // namespace

void useWorkspaceReview(KorvaneWorkspaceSeams &seams, AppPaths paths,
    ReviewActivation::Options options, LocalReviewGatewayOpener opener,
    std::unique_ptr<ReviewCloudFacts> cloud)
{
    // Taken out before the seam is overwritten below. It may be null, in which case the hooks
    // create their own controller.
    std::unique_ptr<WorkspaceReviewController> inner = std::move(seams.reviewController);
    // Shared by the three adapters, the layout function and each wrapped part; the hooks are
    // destroyed, and thereby disposed, when the last of them lets go.
    auto hooks = std::make_shared<WorkspaceReviewHooks>(std::move(inner),
        cloud ? std::move(cloud) : std::make_unique<ReviewCloudFacts>(),
        std::make_unique<ReviewActivation>(std::move(paths), std::move(opener), options));
    seams.reviewController = std::make_unique<HookedReviewController>(hooks);
    seams.review = std::make_unique<HookedActivation>(hooks);
    seams.exportReview = std::make_unique<HookedExportReview>(hooks);
    auto previous = std::move(seams.layoutParts);
    seams.layoutParts = [previous = std::move(previous), hooks](WorkspaceLayoutParts &parts,
                            KorvaneViewerPage &page, KorvaneWorkspaceController &workspace) {
        // An earlier customisation runs first, so a photo area it sets is the one wrapped below
        // instead of replacing the wrapper.
        if (previous) {
            previous(parts, page, workspace);
        }
        hooks->attach(workspace, page.inputs().cloudService);
        hooks->attachPage(page);
        // Without a custom photo area the real one is needed, as there must be something to wrap.
        // The matching hover overlay comes along only if none was set, so a custom overlay
        // survives.
        if (!parts.photoArea) {
            const WorkspaceLayoutParts real = workspaceParts(page, workspace);
            parts.photoArea = real.photoArea;
            if (!parts.hoverOverlay) {
                parts.hoverOverlay = real.hoverOverlay;
            }
        }
        // The capture copies the old factory before the assignment replaces it; calling
        // parts.photoArea from inside would make the new factory call itself.
        parts.photoArea = [photoArea = parts.photoArea, hooks](WorkspaceLayoutActions &actions) {
            return std::unique_ptr<WorkspacePart>(
                std::make_unique<ReviewFollowingPart>(photoArea(actions), hooks));
        };
    };
}

} // namespace korvane
