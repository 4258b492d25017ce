#include "workspace/window/workspace_editing_window.h"

#include "shell/chrome/viewer_layer_rail.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "workspace/composition/workspace_photo_area.h"
#include "workspace/edit_operations/workspace_edit_operations.h"
#include "workspace/editor/editor_toolbar.h"
#include "workspace/editor/workspace_editor_surfaces.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/korvane_workspace_page.h"
#include "workspace/layout/retired_widget.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_real_parts.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/perspective/dialog_perspective_editor_launcher.h"
#include "workspace/window/editing_window_keys.h"
#include "workspace/workspace_seams.h"

#include <QPointer>

namespace korvane {

namespace {

// The surfaces own their edit actions; the window's shortcuts share them. A photo added from
// the toolbar goes to the workspace's photo actions, as one dropped on the photo view does.
class SharedEditActions : public WorkspaceEditActions
{
public:
    SharedEditActions(
        std::shared_ptr<WorkspaceEditActions> actions, KorvaneWorkspaceController &workspace)
        : m_actions(std::move(actions))
        , m_workspace(workspace)
    {
    }
    void editPhotoPerspective() override { m_actions->editPhotoPerspective(); }
    void saveEditsLocally() override { m_actions->saveEditsLocally(); }
    void addPhotoToCloudProject() override { m_workspace.addPhotoToCloudProject(); }

private:
    std::shared_ptr<WorkspaceEditActions> m_actions;
    KorvaneWorkspaceController &m_workspace;
};

// What the window's editing parts share, for as long as the window's parts live.
struct EditingWindow
{
    EditingWindow(KorvaneViewerPage &viewerPage, KorvaneWorkspaceController &workspaceController,
        std::shared_ptr<WorkspaceEditActions> editActions)
        : viewer(viewerPage)
        , workspace(workspaceController)
        , page(viewerPage)
        , actions(std::move(editActions))
        , surfaces(page, workspace.selection(), workspace.navigation(),
              std::make_unique<SharedEditActions>(actions, workspaceController))
    {
    }

    KorvaneViewerPage &viewer;
    KorvaneWorkspaceController &workspace;
    KorvaneWorkspacePage page;
    std::shared_ptr<WorkspaceEditActions> actions;
    WorkspaceEditorSurfaces surfaces;
};

// The given photo area with the editor toolbar over it, made anew only when what it shows
// changes (null hides it).
class PhotoAreaWithToolbar : public WorkspacePart
{
public:
    PhotoAreaWithToolbar(
        std::unique_ptr<WorkspacePart> photo, std::shared_ptr<EditingWindow> window)
        : m_photo(std::move(photo))
        , m_window(std::move(window))
    {
    }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        QWidget *widget = m_photo->update(facts);
        auto *area = dynamic_cast<WorkspacePhotoArea *>(widget);
        if (!area) {
            return widget;
        }
        std::optional<EditorToolbarKey> key =
            editorToolbarKey(m_window->surfaces, m_window->workspace.selection());
        if (area != m_area || !m_shown || *m_shown != key) {
            area->setEditorToolbar(m_window->surfaces.buildEditorToolbar());
            m_area = area;
            m_shown = std::move(key);
        }
        return widget;
    }

private:
    std::unique_ptr<WorkspacePart> m_photo;
    std::shared_ptr<EditingWindow> m_window;
    QPointer<WorkspacePhotoArea> m_area;
    std::optional<std::optional<EditorToolbarKey>> m_shown;
};

// The layer rail with the surfaces' operations behind it; it also hands the centre the editor
// panel it shows beside the rail. Each is made anew only when what it shows changes, and a
// replaced one goes on the next turn, since the change may come from one of its own presses.
class EditingRailPart : public WorkspacePart
{
public:
    explicit EditingRailPart(std::shared_ptr<EditingWindow> window)
        : m_window(std::move(window))
    {
    }
    ~EditingRailPart() override { delete m_rail; }

    QWidget *update(const WorkspaceLayoutFacts &) override
    {
        placeEditorPanel();
        ViewerLayerRailInputs inputs = m_window->surfaces.layerRailInputs(&m_window->viewer);
        WorkspaceReviewActivation &review = reviewSeam();
        if (review.hasReviewPanel() && m_window->page.view().selectedCapture) {
            inputs.reviewOpen = review.isReviewPanelOpen();
            inputs.onToggleReview = [&review] { review.toggleReviewPanel(); };
        }
        LayerRailKey key = layerRailKey(inputs);
        if (!m_rail || !m_railKey || *m_railKey != key) {
            retireWidget(m_rail, m_rail ? m_rail->parentWidget() : nullptr);
            m_rail = new ViewerLayerRail(std::move(inputs));
            m_railKey = std::move(key);
        }
        return m_rail;
    }

private:
    void placeEditorPanel()
    {
        WorkspaceLayoutController *layout = m_window->workspace.layout();
        WorkspaceScreen *screen = layout ? layout->screen() : nullptr;
        if (!screen) {
            return;
        }
        WorkspaceReviewActivation &review = reviewSeam();
        if (review.isReviewPanelOpen() && m_window->page.view().selectedCapture) {
            // The review panel takes the editor panel's place while it is open.
            const ReviewPanelKey key{ m_window->page.view().selectedCapture->capture.id,
                m_window->surfaces.shownDocument() };
            if (!m_reviewKey || *m_reviewKey != key) {
                screen->centre()->setEditorPanel(review.buildReviewPanel(key.document));
                m_reviewKey = key;
                m_panelKey.reset();
            }
            return;
        }
        m_reviewKey.reset();
        EditorPanelKey key = editorPanelKey(m_window->page, m_window->workspace.selection());
        if (!m_panelKey || *m_panelKey != key) {
            screen->centre()->setEditorPanel(m_window->surfaces.buildEditorPanel());
            m_panelKey = std::move(key);
        }
    }

    WorkspaceReviewActivation &reviewSeam() const { return *m_window->workspace.seams().review; }

    // The capture and document a review panel was made for.
    struct ReviewPanelKey
    {
        QString captureId;
        MeasurementDocument document;
        bool operator==(const ReviewPanelKey &) const = default;
    };

    std::shared_ptr<EditingWindow> m_window;
    QPointer<QWidget> m_rail;
    std::optional<LayerRailKey> m_railKey;
    std::optional<EditorPanelKey> m_panelKey;
    std::optional<ReviewPanelKey> m_reviewKey;
};

// A saved package enters the recent files as the page records an opened one: the project's
// name, and for its picture the selected capture as shown over the loaded photo.
WorkspaceEditOperations::RecentPackageRecorder recentPackageRecorder(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
{
    return [&page, &workspace](const QString &path) {
        const PageViewState &view = workspace.page().view();
        if (!view.package) {
            return;
        }
        const std::optional<ViewerCapture> shown = view.selectedCapture
            ? std::optional<ViewerCapture>(workspace.effectiveCapture(*view.selectedCapture))
            : std::nullopt;
        page.openTabs().opener().recordRecent(shown, view.package->project.name, view.photoBytes,
            ViewerRecentFileKind::korvane, path);
    };
}

std::shared_ptr<WorkspaceEditActions> tabEditOperations(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
{
    return std::make_shared<WorkspaceEditOperations>(workspace,
        std::make_shared<SystemExportFileDialogs>(),
        std::make_shared<DialogPerspectiveEditorLauncher>(),
        recentPackageRecorder(page, workspace));
}

} // namespace

void useWorkspaceEditing(KorvaneWorkspaceSeams &seams, WorkspaceEditActionsMaker makeActions)
{
    seams.layoutParts = [previous = std::move(seams.layoutParts), makeActions](
                            WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
                            KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        auto window = std::make_shared<EditingWindow>(page, workspace,
            makeActions ? makeActions(workspace) : tabEditOperations(page, workspace));
        // The photo area and its link preview share one holder, so both come from one call.
        if (!parts.photoArea) {
            const WorkspaceLayoutParts real = workspaceParts(page, workspace);
            parts.photoArea = real.photoArea;
            if (!parts.hoverOverlay) {
                parts.hoverOverlay = real.hoverOverlay;
            }
        }
        parts.photoArea = [photoArea = parts.photoArea, window, &workspace](
                              WorkspaceLayoutActions &actions) -> std::unique_ptr<WorkspacePart> {
            // The window's layout exists by the time it makes its parts.
            if (WorkspaceLayoutController *layout = workspace.layout()) {
                layout->setLocalSave([actions = window->actions] { actions->saveEditsLocally(); });
            }
            return std::make_unique<PhotoAreaWithToolbar>(photoArea(actions), window);
        };
        parts.layerRail = [window](WorkspaceLayoutActions &) {
            return std::make_unique<EditingRailPart>(window);
        };
    };
}

} // namespace korvane
