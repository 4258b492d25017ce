#pragma once

#include "shell/page/korvane_project_tree_controller.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_services.h"
#include "workspace/workspace_state.h"

#include <memory>

namespace korvane {

class CaptureNavigationController;
class CaptureSelectionController;
class CaptureSourceReader;
class WorkspaceArchiveProjection;
class WorkspaceHomeSections;
class WorkspaceMeasuredAnchors;
class WorkspacePage;
class WorkspaceReviewActivation;

// What the workspace is given by later subsystems; each empty member does nothing (nothing
// archived, no review, no home sections, no measured anchors) and the photos are read
// through the process-wide source store.
struct KorvaneWorkspaceSeams
{
    std::unique_ptr<CaptureSourceReader> sourceReader;
    std::unique_ptr<WorkspaceArchiveProjection> archive;
    std::unique_ptr<WorkspaceReviewActivation> review;
    std::unique_ptr<WorkspaceHomeSections> homeSections;
    std::unique_ptr<WorkspaceMeasuredAnchors> measuredAnchors;
};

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

    // The page's workspace, for PageServices.
    static PageHookFactory<PageWorkspaceHooks> factory();

    CaptureSelectionController &selection() const { return *m_selection; }
    CaptureNavigationController &navigation() const { return *m_navigation; }
    KorvaneProjectTreeController &projectTree() { return m_projectTree; }
    const WorkspaceState &state() const { return m_state; }

    ViewerCapture effectiveCapture(const ViewerCapture &capture) override;
    bool canEdit() const override;
    QFuture<void> selectCapture(const ViewerCapture &capture) override;
    void invalidateCaptureSelection() override;
    bool isUnorganizedPackage() const override;
    void showUnorganizedGrid() override;
    void clearPhotoLinkHover() override;
    void clearRailHover() override;
    bool canMutateCloudProject() const override;

private:
    std::unique_ptr<WorkspacePage> m_page;
    KorvaneWorkspaceSeams m_seams;
    WorkspaceState m_state;
    KorvaneProjectTreeController m_projectTree;
    std::unique_ptr<CaptureSelectionController> m_selection;
    std::unique_ptr<CaptureNavigationController> m_navigation;
};

} // namespace korvane
