#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "shell/page/korvane_project_tree_controller.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_services.h"
#include "workspace/composition/workspace_export_review.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/composition/workspace_review_controller.h"
#include "workspace/layout/workspace_parts.h"
#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_state.h"
#include "workspace/workspace_structure_edits.h"

#include <functional>
#include <memory>

namespace korvane {

class CaptureNavigationController;
class CaptureSelectionController;
class CaptureSourceReader;
class KorvaneWorkspaceController;
class WorkspaceArchiveProjection;
class WorkspaceCanvasComposition;
class WorkspaceHomeSections;
class WorkspaceLayoutActions;
class WorkspaceLayoutController;
class WorkspaceMeasuredAnchors;
class WorkspacePage;
class WorkspaceReviewActivation;

// What the program gives the workspace (its wiring table); each empty member does nothing (nothing
// archived, no review, no home sections, no measured anchors, no floor plans, no photo
// operations) and the photos are read through the process-wide source store.
struct KorvaneWorkspaceSeams
{
    std::unique_ptr<CaptureSourceReader> sourceReader;
    std::unique_ptr<WorkspaceArchiveProjection> archive;
    std::unique_ptr<WorkspaceReviewActivation> review;
    std::unique_ptr<WorkspaceHomeSections> homeSections;
    std::unique_ptr<WorkspaceMeasuredAnchors> measuredAnchors;
    std::unique_ptr<WorkspaceReviewController> reviewController;
    // What exports draw of the review (none by default).
    std::unique_ptr<WorkspaceExportReview> exportReview;
    std::unique_ptr<WorkspaceFloorPlans> floorPlans;
    std::unique_ptr<WorkspacePhotoActions> photoActions;
    // What the placement of photos on floor plans needs: the structure edits (none start by
    // default), the floor plans' targets and markers (none), the marker dialog and the
    // destination picker (both give nothing).
    std::unique_ptr<WorkspaceStructureEdits> structureEdits;
    std::unique_ptr<WorkspaceFloorPlanTargets> floorPlanTargets;
    std::unique_ptr<WorkspaceFloorPlanMarkerDialog> floorPlanMarkerDialog;
    std::unique_ptr<WorkspaceFloorPlanDestinationPicker> floorPlanDestinationPicker;
    // Adds the main window's parts made above the workspace (the export menu) when the window
    // is made.
    std::function<void(WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
        KorvaneWorkspaceController &workspace)>
        layoutParts;
    // Opens the cloud dialog over the page (the top bar's cloud button); nothing by default.
    std::function<void(KorvaneViewerPage &page)> showCloudProjects;
    // Shows the signed-in account's details over the page (the top bar's account button);
    // nothing by default.
    std::function<void(KorvaneViewerPage &page)> showAccountDetails;
    // Shows the home screen's projects shared through teams, focused on one team when given
    // (the top bar's shared-news button); back to the library goes through `layout`. Nothing by
    // default.
    std::function<void(KorvaneViewerPage &page, WorkspaceLayoutActions &layout,
        const std::optional<QString> &teamId)>
        showSharedProjects;
    // Opens the team dialog over the page (the top bar's teams button, the cloud inbox's
    // access), focused on `project` when one is given; nothing by default.
    std::function<void(KorvaneViewerPage &page, const std::optional<ViewerCloudProject> &project)>
        showTeams;
    // The project tree's "Prenesi v lokalno" of a photo of the open cloud project; nothing by
    // default.
    std::function<void(KorvaneViewerPage &page, const ViewerCapture &capture)>
        saveCloudPhotoLocally;
    // The tree's archive and restore of a photo of the open cloud project, and the project
    // grid's archive of the selected photos; nothing by default, and the grid offers none.
    std::function<void(KorvaneViewerPage &page, const ViewerCapture &capture, bool archived)>
        setCloudPhotoArchived;
    std::function<void(KorvaneViewerPage &page, const QSet<QString> &captureIds)>
        archiveGridCaptures;
    // The recent files' annotated thumbnail of a capture with its measured anchors; none drawn
    // without it.
    std::function<QFuture<std::optional<QByteArray>>(const ViewerCapture &capture,
        const QSet<QString> &measuredAnchorIds, const QByteArray &photoBytes,
        bool showMeasurementUnits)>
        annotatedThumbnails;
};

// Fills in the seams a program gives the workspace (the app's floor plans, ...).
using KorvaneWorkspaceSeamsMaker = std::function<void(KorvaneWorkspaceSeams &seams)>;

// The open-project workspace of the main page, owned by the page through its workspace
// hooks: the capture selection with the edit rules (CaptureSelectionController) and the
// navigation to captures (CaptureNavigationController), sharing the workspace's own state and
// the handle on the project tree.
class KorvaneWorkspaceController : public PageWorkspaceHooks
{
public:
    KorvaneWorkspaceController(
        std::unique_ptr<WorkspacePage> page, KorvaneWorkspaceSeams seams = {});
    ~KorvaneWorkspaceController() override;

    // The page's workspace, for PageServices, with the seams `fill` gives it.
    static PageHookFactory<PageWorkspaceHooks> factory(KorvaneWorkspaceSeamsMaker fill = {});

    CaptureSelectionController &selection() const { return *m_selection; }
    CaptureNavigationController &navigation() const { return *m_navigation; }
    KorvaneProjectTreeController &projectTree() { return m_projectTree; }
    const WorkspaceState &state() const { return m_state; }
    QSet<QString> archivedCaptureIds() const;
    WorkspaceArchiveProjection &archive() const;
    WorkspaceLayoutController *layout() const { return m_layout.get(); }
    WorkspaceState &state() { return m_state; }
    // What the program gave the workspace, each empty one filled in with its default.
    const KorvaneWorkspaceSeams &seams() const { return m_seams; }
    WorkspacePage &page() const { return *m_page; }
    // What the centre of the workspace shows (WorkspacePhotoArea builds from it).
    WorkspaceCanvasComposition &composition() const { return *m_composition; }

    ViewerCapture effectiveCapture(const ViewerCapture &capture) override;
    bool canEdit() const override;
    bool requireEditAccess() override;
    QFuture<void> selectCapture(const ViewerCapture &capture) override;
    void invalidateCaptureSelection() override;
    void listenToEditor(ViewerEditController &editor) override;
    bool isUnorganizedPackage() const override;
    void showUnorganizedGrid() override;
    void clearPhotoLinkHover() override;
    void clearRailHover() override;
    bool canMutateCloudProject() const override;
    bool hasPendingReviewInteraction() const override;
    QFuture<std::optional<QByteArray>> annotatedThumbnailPng(const ViewerCapture &capture,
        const QByteArray &photoBytes, bool showMeasurementUnits) override;
    QWidget *createView(KorvaneViewerPage &page) override;
    void refreshView() override;
    bool isPresenting() const override;
    // A photo chosen from the editor toolbar goes to the photo actions' imports, in no space.
    void addPhotoToCloudProject();
    // Dropped photos go to the photo actions' imports.
    void addLinkedPhotoToFloorPlan(const QString &path, const NormalizedPoint &point) override;
    void importDroppedPhoto(const QString &path, const PagePhotoDropTarget &target) override;
    void setPresentationMode(bool enabled) override;
    void togglePresentationMode() override;

private:
    std::unique_ptr<WorkspacePage> m_page;
    KorvaneWorkspaceSeams m_seams;
    WorkspaceState m_state;
    KorvaneProjectTreeController m_projectTree;
    std::unique_ptr<CaptureSelectionController> m_selection;
    std::unique_ptr<CaptureNavigationController> m_navigation;
    std::unique_ptr<WorkspaceLayoutController> m_layout;
    std::unique_ptr<WorkspaceCanvasComposition> m_composition;
};

} // namespace korvane
