/*
 * Follows layer editing from the context menu entries through the dialog to the edited document.
 * The menu and opacity tests call free functions. The flow tests open a dialog over a shown
 * window, fill its fields, click buttons found by object name and read the outcome from the
 * controller. A save must reach the document only while the controller the dialog was opened for
 * is still in use.
 */
#include "workspace/editor/layer_context_menu.h"
#include "workspace/editor/layer_editor_dialog.h"
#include "workspace/editor/layer_editor_flow.h"

#include "editor_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

TEST(LayerContextMenu, EntriesByGateAndHiddenLines)
{
    // The last argument decides whether the edit entry exists. The entry for hidden lines is there
    // either way, but it is enabled and carries the count only when the count is above zero. Its
    // key ends with the layer id.
    const SketchLayer layer = layerNamed(u"b"_s, u"Okna"_s);
    const QList<LayerContextEntry> three = layerContextEntries(layer, 3, true);
    ASSERT_EQ(three.size(), 2);
    EXPECT_EQ(three[0].action, LayerContextAction::edit);
    EXPECT_EQ(three[0].text, u"Uredi sloj"_s);
    EXPECT_EQ(three[1].text, u"Pokaži skrite črte (3)"_s);
    EXPECT_TRUE(three[1].enabled);
    EXPECT_EQ(three[1].key, u"show-hidden-lines-b"_s);

    const QList<LayerContextEntry> none = layerContextEntries(layer, 0, false);
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].text, u"Pokaži skrite črte"_s);
    EXPECT_FALSE(none[0].enabled);
}

TEST(LayerEditorDialog, OpacitySteps)
{
    // Steps are 0.05 wide and start at 0.15: step 6 is 0.15 + 6 × 0.05 = 0.45, and full opacity is
    // 0.85 / 0.05 = 17. These fractions are not exact in binary, so a step must be rounded;
    // truncating could land one too low.
    EXPECT_EQ(layerOpacityStep(0.15), 0);
    EXPECT_EQ(layerOpacityStep(1.0), 17);
    EXPECT_EQ(layerOpacityStep(0.45), 6);
    EXPECT_DOUBLE_EQ(layerOpacityOfStep(6), 0.45);
    EXPECT_EQ(layerOpacityLabel(0.45), u"45%"_s);
    EXPECT_EQ(layerOpacityLabel(1.0), u"100%"_s);
}

// A workspace already in edit mode, with a window for the dialogs to belong to. flow is
// initialised from the base's page and selection(), which exist before the members do; editor
// stays null until the constructor body runs.
struct EditorFlow : LayeredWorkspace
{
    QWidget window;
    ViewerEditController *editor = nullptr;
    LayerEditorFlow flow{ *page, selection() };

    EditorFlow()
    {
        editor = &startEditing();
        window.resize(900, 700);
        window.show();
    }
    // An empty optional asks for a new layer. The result is null when editing is not possible, so
    // check it where that can happen.
    LayerEditorDialog *open(const std::optional<SketchLayer> &layer)
    {
        return flow.show(&window, layer);
    }
};

TEST(LayerEditorFlow, DeleteOnlyForAnExistingLayerBesideOthers)
{
    EditorFlow f;
    LayerEditorDialog *fresh = f.open(std::nullopt);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->options().title, u"Dodaj sloj"_s);
    EXPECT_FALSE(fresh->findChild<QPushButton *>(u"layer-editor-delete"_s));
    fresh->reject();

    LayerEditorDialog *existing = f.open(*f.editor->document().layerById(u"b"_s));
    EXPECT_EQ(existing->options().title, u"Uredi sloj"_s);
    EXPECT_TRUE(existing->findChild<QPushButton *>(u"layer-editor-delete"_s));
    existing->reject();

    // With b and c gone, one layer is left, and its dialog must offer no delete button, or the
    // document could end up with no layer.
    f.editor->deleteLayer(u"b"_s);
    f.editor->deleteLayer(u"c"_s);
    ASSERT_EQ(f.editor->document().layers.size(), 1u);
    LayerEditorDialog *only = f.open(f.editor->document().layers.front());
    EXPECT_FALSE(only->findChild<QPushButton *>(u"layer-editor-delete"_s));
    only->reject();
}

TEST(LayerEditorFlow, SavesNamesColoursAndOpacityButNotABlankName)
{
    EditorFlow f;
    LayerEditorDialog *dialog = f.open(*f.editor->document().layerById(u"b"_s));
    // Spaces alone count as no name, so the save leaves the layer as it was.
    dialog->nameField()->setText(u"   "_s);
    dialog->findChild<QPushButton *>(u"layer-editor-save"_s)->click();
    EXPECT_EQ(f.editor->document().layerById(u"b"_s)->name, u"Okna"_s);

    dialog = f.open(*f.editor->document().layerById(u"b"_s));
    // Outer spaces are trimmed before the name is stored, and slider step 6 is stored as opacity
    // 0.45.
    dialog->nameField()->setText(u"  Vrata "_s);
    dialog->opacitySlider()->setValue(6);
    dialog->findChild<QPushButton *>(u"layer-editor-save"_s)->click();
    const SketchLayer *saved = f.editor->document().layerById(u"b"_s);
    EXPECT_EQ(saved->name, u"Vrata"_s);
    EXPECT_DOUBLE_EQ(saved->opacity, 0.45);

    // Saving without an existing layer appends one: three layers become four, with the new one
    // last and in blue, as no colour was chosen.
    dialog = f.open(std::nullopt);
    dialog->nameField()->setText(u"Nov"_s);
    dialog->findChild<QPushButton *>(u"layer-editor-save"_s)->click();
    EXPECT_EQ(f.editor->document().layers.size(), 4u);
    EXPECT_EQ(f.editor->document().layers.back().color, SketchLineColor::blue);
}

TEST(LayerEditorFlow, DeleteAsksFirst)
{
    EditorFlow f;
    LayerEditorDialog *dialog = f.open(*f.editor->document().layerById(u"b"_s));
    dialog->findChild<QPushButton *>(u"layer-editor-delete"_s)->click();
    // The delete button opens a second dialog under the window, and the layer goes after its
    // confirm button is clicked.
    auto *question = f.window.findChild<QDialog *>(u"delete-layer-question"_s);
    ASSERT_TRUE(question);
    question->findChild<QPushButton *>(u"delete-layer-confirm"_s)->click();
    EXPECT_FALSE(f.editor->document().layerById(u"b"_s));
}

TEST(LayerEditorFlow, AControllerSwappedDuringTheDialogIsLeftAlone)
{
    EditorFlow f;
    LayerEditorDialog *dialog = f.open(*f.editor->document().layerById(u"b"_s));
    // The key c is the capture here, not the layer with the same id. Taking the controller out of
    // the map makes ensureEditorFor supply another, while the shared pointer keeps the old one
    // alive for the checks below.
    const std::shared_ptr<ViewerEditController> old = f.view().editors.take(u"c"_s);
    ViewerEditController &replacement = *f.selection().ensureEditorFor(f.capture);
    dialog->nameField()->setText(u"Vrata"_s);
    dialog->findChild<QPushButton *>(u"layer-editor-save"_s)->click();
    // The name typed for the old document must reach neither controller; writing it to the new one
    // would mix an outdated dialog into a different editing state.
    EXPECT_EQ(old->document().layerById(u"b"_s)->name, u"Okna"_s);
    EXPECT_EQ(replacement.document().layerById(u"b"_s)->name, u"Okna"_s);
}

TEST(LayerEditorFlow, NothingOutsideEditMode)
{
    EditorFlow f;
    // The controller still exists, so this shows that the mode flag alone is enough to refuse the
    // dialog.
    f.view().editMode = false;
    EXPECT_FALSE(f.open(std::nullopt));
}

} // namespace
} // namespace korvane
