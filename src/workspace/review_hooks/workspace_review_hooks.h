#pragma once

#include "review/viewer_review_binding.h"
#include "workspace/composition/workspace_review_controller.h"
#include "workspace/review_hooks/owner_review_context.h"
#include "workspace/review_hooks/review_activation.h"
#include "workspace/review_hooks/review_binding_rules.h"
#include "workspace/review_hooks/review_visibility.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerCloudGateway;
struct KorvaneWorkspaceSeams;

// What the review binding reads of the cloud beyond the team gateway (the page's cloud
// service gives that): the share of a team-shared tab, the library's latest revision of a
// project and the sign-in generation. Nothing by default: cloud and team reviews have no
// binding.
class ReviewCloudFacts
{
public:
    virtual ~ReviewCloudFacts();
    // The page whose cloud it reads, once its window is made.
    virtual void attach(KorvaneViewerPage &page) { Q_UNUSED(page); }
    virtual std::optional<ReviewShareRecord> share() const { return std::nullopt; }
    virtual std::optional<QString> latestRevisionSha256(const QString &projectId) const
    {
        Q_UNUSED(projectId);
        return std::nullopt;
    }
    // Rises with every change of the signed-in account.
    virtual quint64 accountGeneration() const { return 0; }
};

// The review hooks of the page: which review the shown capture has, its activation and panel,
// what of it the canvas and the exports draw, and the owner's registration of the revision's
// pins after every rebuild. Holds the page's review controller (the photo area reaches it
// through the hooks) and works once attached to the workspace.
class WorkspaceReviewHooks
{
public:
    // Without a controller the hooks make the program's own, ViewerReviewController, over their
    // binding and write permission.
    WorkspaceReviewHooks(std::unique_ptr<WorkspaceReviewController> controller,
        std::unique_ptr<ReviewCloudFacts> cloud, std::unique_ptr<ReviewActivation> activation);
    ~WorkspaceReviewHooks();

    // `cloud` is the page's cloud service, whose team gateway reviews cloud and team-shared
    // projects; none without a cloud.
    void attach(KorvaneWorkspaceController &workspace, ViewerCloudGateway *cloud = nullptr);
    // The page whose cloud the binding reads.
    void attachPage(KorvaneViewerPage &page);
    WorkspaceReviewController &controller() const { return *m_controller; }

    std::optional<ViewerReviewBinding> currentReviewBinding() const;
    std::shared_ptr<const ViewerProjectPackage> verifiedLocalReviewPackage() const;
    void activateReview(bool background = false);
    void toggleReviewPanel();
    // Opens the panel when closed (a notification's photo is shown with it), else activates.
    void showReviewPanel();
    bool isReviewPanelOpen() const { return m_panelOpen; }
    bool hasPendingReviewInteraction() const;
    // Review writes are allowed unless a linked-structure revision is being published.
    bool allowsReviewWrites() const;

    QList<ReviewComment> visibleReviewComments(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot = {}) const;
    QList<MissingMeasurementRequest> visibleReviewRequests(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot = {}) const;
    QSet<QString> reviewHiddenLineIds(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot = {}) const;
    ReviewExportPainter reviewExportPainter(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot = {}) const;

    // After every rebuild: the controller follows the binding and the owner registers.
    void afterRebuild();
    // The review panel of the shown capture while the panel is open; none otherwise.
    QWidget *buildReviewPanel(const MeasurementDocument &document);
    // The page's end: the controller, then the local review store.
    void dispose();

private:
    ReviewBindingFacts bindingFacts() const;
    ReviewGateway *teamReviewGateway() const;

    std::unique_ptr<WorkspaceReviewController> m_controller;
    std::unique_ptr<ReviewCloudFacts> m_cloud;
    std::unique_ptr<ReviewActivation> m_activation;
    OwnerReviewContextRegistrar m_owner;
    KorvaneWorkspaceController *m_workspace = nullptr;
    QPointer<ViewerCloudGateway> m_cloudService;
    bool m_panelOpen = false;
    bool m_disposed = false;
};

// Gives the workspace the review hooks over the review controller `seams` holds (the default
// without one), with the local store under `paths`, and the review its exports draw; they
// attach when the window is made.
void useWorkspaceReview(KorvaneWorkspaceSeams &seams, AppPaths paths,
    ReviewActivation::Options options = {}, LocalReviewGatewayOpener opener = {},
    std::unique_ptr<ReviewCloudFacts> cloud = {});

} // namespace korvane
