/*
 * Checks what the editor offers around the photo for a given page state, and what its toolbar
 * commands do to that state. Each test sets up a fake page with a layered capture, changes the
 * view state or the edit controller, then asks the surfaces for a toolbar, rail inputs or a right
 * panel. Commands go back through runToolbarCommand and show up in the controller, the view state
 * or the edit actions. The tests build a new toolbar before they read enabled states that a change
 * should have affected.
 */
#include "workspace/editor/editor_toolbar.h"
#include "workspace/editor/workspace_editor_surfaces.h"

#include "editor_fixture.h"
#include "workspace/capture_navigation_controller.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

// The base is constructed first, so the capture is already open and shown when the surfaces take
// their references; on destruction the surfaces go before the workspace they refer to.
struct Surfaces : LayeredWorkspace
{
    WorkspaceEditorSurfaces surfaces{ *page, selection(), workspace->navigation() };
};

TEST(WorkspaceEditorSurfaces, ToolbarOnlyWhileEditingAndNotBusy)
{
    Surfaces f;
    EXPECT_FALSE(f.surfaces.buildEditorToolbar());
    ViewerEditController &editor = f.startEditing();
    // The toolbar comes without a parent, so the caller owns it.
    std::unique_ptr<EditorToolbar> toolbar(f.surfaces.buildEditorToolbar());
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->control(u"editor-tool-select"_s));
    // Edit mode alone does not bring the cloud buttons; no cloud project is set here.
    EXPECT_FALSE(toolbar->control(u"cloud-add-photo-button"_s));
    EXPECT_FALSE(toolbar->control(u"editor-publish-cloud"_s));
    // Edit mode is still on, so the busy status alone takes the toolbar away.
    f.page->statusObject.setBusy(true);
    EXPECT_FALSE(f.surfaces.buildEditorToolbar());
    f.page->statusObject.setBusy(false);
    Q_UNUSED(editor);
}

TEST(WorkspaceEditorSurfaces, RepressingTheToolKeepsDraftAndSelection)
{
    Surfaces f;
    ViewerEditController &editor = f.startEditing();
    editor.setTool(ViewerEditorTool::area);
    editor.addAreaPoint({ 0.1, 0.1 });
    editor.addAreaPoint({ 0.3, 0.1 });
    std::unique_ptr<EditorToolbar> toolbar(f.surfaces.buildEditorToolbar());
    EXPECT_FALSE(toolbar->control(u"editor-finish-area"_s)->isEnabled());
    // Runs the command straight from the control's key, without a click and without looking at
    // whether the button is enabled. An unknown key does nothing. The toolbar is captured by
    // reference, so later presses use the rebuilt one.
    const auto press = [&](const QString &key) {
        for (const EditorToolbarControl &control : toolbar->controls()) {
            if (control.key == key) {
                f.surfaces.runToolbarCommand(control);
            }
        }
    };
    // Area is already the current tool, so pressing it again must not throw away the two points
    // drawn.
    press(u"editor-tool-area"_s);
    EXPECT_EQ(editor.draftAreaPoints().size(), 2u);
    editor.addAreaPoint({ 0.2, 0.3 });
    toolbar.reset(f.surfaces.buildEditorToolbar());
    EXPECT_TRUE(toolbar->control(u"editor-finish-area"_s)->isEnabled());
    // Finishing adds the draft to the one area of the fixture, which makes two, selects something
    // and returns to the select tool.
    press(u"editor-finish-area"_s);
    EXPECT_EQ(editor.tool(), ViewerEditorTool::select);
    EXPECT_EQ(editor.document().areas.size(), 2u);
    ASSERT_TRUE(editor.selection());

    toolbar.reset(f.surfaces.buildEditorToolbar());
    EXPECT_TRUE(toolbar->control(u"editor-delete"_s)->isEnabled());
    press(u"editor-tool-select"_s);
    EXPECT_TRUE(editor.selection());
    // Unlike pressing the current tool again, changing to another tool clears the selection.
    press(u"editor-tool-line"_s);
    EXPECT_FALSE(editor.selection());
    toolbar.reset(f.surfaces.buildEditorToolbar());
    EXPECT_FALSE(toolbar->control(u"editor-delete"_s)->isEnabled());
    // Deleting needs a selection, but saving stays possible without one.
    EXPECT_TRUE(toolbar->control(u"editor-save-local"_s)->isEnabled());

    press(u"editor-done"_s);
    EXPECT_FALSE(f.view().editMode);
    EXPECT_FALSE(f.surfaces.buildEditorToolbar());
}

TEST(WorkspaceEditorSurfaces, CloudOwnerGetsImportAndPublish)
{
    Surfaces f;
    f.startEditing();
    f.view().cloudProjectId = u"cloud"_s;
    // This equals the account that startEditing signs in, which makes the user the owner of the
    // project.
    f.view().cloudOwnerId = u"user"_s;
    f.page->cloudService = true;
    std::unique_ptr<EditorToolbar> toolbar(f.surfaces.buildEditorToolbar());
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->control(u"cloud-add-photo-button"_s));
    EXPECT_TRUE(toolbar->control(u"editor-publish-cloud"_s));
}

// Counts the photos the toolbar asks to add.
class PhotoAddingEditActions : public WorkspaceEditActions
{
public:
    void addPhotoToCloudProject() override { ++added; }
    int added = 0;
};

TEST(WorkspaceEditorSurfaces, TheAddPhotoButtonGoesToTheEditActions)
{
    LayeredWorkspace f;
    auto actions = std::make_unique<PhotoAddingEditActions>();
    // Taken before the move, because actions is empty afterwards; the pointer holds as long as
    // surfaces, which then owns the object.
    PhotoAddingEditActions *counting = actions.get();
    WorkspaceEditorSurfaces surfaces{ *f.page, f.selection(), f.workspace->navigation(),
        std::move(actions) };
    f.startEditing();
    f.view().cloudProjectId = u"cloud"_s;
    f.view().cloudOwnerId = u"user"_s;
    f.page->cloudService = true;
    std::unique_ptr<EditorToolbar> toolbar(surfaces.buildEditorToolbar());
    ASSERT_TRUE(toolbar);
    // If the button were missing, nothing would run and the count below would stay at zero, so the
    // test would still fail.
    for (const EditorToolbarControl &control : toolbar->controls()) {
        if (control.key == u"cloud-add-photo-button"_s) {
            surfaces.runToolbarCommand(control);
        }
    }
    EXPECT_EQ(counting->added, 1);
}

TEST(WorkspaceEditorSurfaces, RailInputsOfferWhatApplies)
{
    Surfaces f;
    QWidget context;
    ViewerLayerRailInputs rail = f.surfaces.layerRailInputs(&context);
    // Layer c is hidden in the fixture.
    EXPECT_EQ(rail.visibleLayerIds, (QSet<QString>{ u"a"_s, u"b"_s }));
    EXPECT_FALSE(rail.canEdit);
    // An empty callback means that the rail does not offer the action.
    EXPECT_FALSE(rail.onAddLayer);
    EXPECT_FALSE(rail.onHideSelectedLines);
    EXPECT_FALSE(rail.onShowAllLines);
    EXPECT_FALSE(rail.onShowMeasurementDetails);

    // The fixture has six lines, indexes 0 to 5, so 40 points at none of them.
    f.view().selection = SketchSelection{ SketchElementKind::line, 40 };
    f.view().selectedLineIndexes = { 1 };
    // The key is the capture's id, not the layer of the same name: line a1 lies on layer a.
    f.view().hiddenLineIds[u"c"_s] = { u"a1"_s };
    rail = f.surfaces.layerRailInputs(&context);
    EXPECT_TRUE(rail.onHideSelectedLines);
    EXPECT_TRUE(rail.onShowAllLines);
    EXPECT_FALSE(rail.onShowMeasurementDetails); // the index lies past the lines
    // Index 1 is line a2, so the details are offered, even before editing starts.
    f.view().selection = SketchSelection{ SketchElementKind::line, 1 };
    EXPECT_TRUE(f.surfaces.layerRailInputs(&context).onShowMeasurementDetails);

    f.startEditing();
    rail = f.surfaces.layerRailInputs(&context);
    EXPECT_TRUE(rail.canEdit);
    EXPECT_TRUE(rail.onAddLayer);
}

TEST(WorkspaceEditorSurfaces, RightPanelTakesNoSpaceWithoutACapture)
{
    WorkspaceFixture f;
    WorkspaceEditorSurfaces surfaces(*f.page, f.workspace->selection(), f.workspace->navigation());
    // Without a capture there is no panel at all, not an empty one that would still take up width.
    EXPECT_FALSE(surfaces.buildRightPanel(nullptr));
    Surfaces shown;
    std::unique_ptr<QWidget> panel(shown.surfaces.buildRightPanel(new QWidget));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), u"viewer-right-panel"_s);
}

} // namespace
} // namespace korvane
