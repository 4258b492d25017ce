/*
 * Checks how showing, hiding and isolating layers and lines changes the view state and the status
 * text. View state is kept in maps keyed by capture, so what is hidden in one capture does not
 * count in another. In view mode the tests look at these maps alone; in edit mode setLayerVisible
 * also changes the layer in the document. The id c names both the capture and a layer: as a map
 * key it is the capture, inside a set of ids the layer. The fixture's document stores layers a and
 * b as visible and c as hidden.
 */
#include "workspace/editor/layer_view_operations.h"

#include "editor_fixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

using Ids = QSet<QString>;

TEST(LayerViewOperations, IsolationReturnsToTheViewBeforeTheFirstSoloLayer)
{
    LayeredWorkspace f;
    LayerViewOperations layers(*f.page, f.selection());
    // Hiding b first makes the view to return to, {a}, differ from the stored visibility, {a, b}.
    // Without that, the last step could not tell a remembered view from the stored default.
    f.view().visibleLayerIds[u"c"_s] = { u"a"_s, u"b"_s };
    layers.setLayerVisible(u"b"_s, false);
    ASSERT_EQ(f.view().visibleLayerIds.value(u"c"_s), Ids{ u"a"_s });

    const struct
    {
        QString layer;
        Ids shown;
        // The steps build on one another. Isolating a remembers the view, choosing b moves the
        // isolation without ending it, and choosing b again ends it and brings the remembered {a}
        // back.
        QString status;
    } steps[] = {
        { u"a"_s, { u"a"_s }, u"Prikazan je samo sloj Stene."_s },
        { u"b"_s, { u"b"_s }, u"Prikazan je samo sloj Okna."_s },
        { u"b"_s, { u"a"_s }, u"Prejšnji prikaz slojev je obnovljen."_s },
    };
    for (const auto &step : steps) {
        layers.toggleLayerIsolation(step.layer);
        EXPECT_EQ(f.view().visibleLayerIds.value(u"c"_s), step.shown);
        EXPECT_EQ(f.page->statusObject.text(), step.status);
        EXPECT_FALSE(f.page->statusObject.isError());
    }
    // Ending must remove both entries of the capture, or the next isolation would begin with an
    // outdated memory.
    EXPECT_FALSE(f.view().isolationLayerIds.contains(u"c"_s));
    EXPECT_FALSE(f.view().isolationVisibleLayerIds.contains(u"c"_s));
}

TEST(LayerViewOperations, EndingAnIsolationWithoutMemoryShowsTheStoredVisibleLayers)
{
    LayeredWorkspace f;
    LayerViewOperations layers(*f.page, f.selection());
    // Written straight into the map, so an isolated layer is recorded but no earlier view. Ending
    // it must then fall back to the layers the document stores as visible.
    f.view().isolationLayerIds.insert(u"c"_s, u"b"_s);
    layers.toggleLayerIsolation(u"b"_s);
    EXPECT_EQ(f.view().visibleLayerIds.value(u"c"_s), (Ids{ u"a"_s, u"b"_s }));
    // An id without a layer is not refused; the status shows the id where the name would be.
    layers.toggleLayerIsolation(u"missing"_s);
    EXPECT_EQ(f.page->statusObject.text(), u"Prikazan je samo sloj missing."_s);
}

TEST(LayerViewOperations, HidingALayerInViewModeTrimsTheSelection)
{
    LayeredWorkspace f;
    LayerViewOperations layers(*f.page, f.selection());
    const struct
    {
        std::optional<SketchSelection> selection;
        bool kept;
    } cases[] = {
        { SketchSelection{ SketchElementKind::line, 0 }, true },
        { SketchSelection{ SketchElementKind::line, 2 }, false },
        { SketchSelection{ SketchElementKind::area, 0 }, false },
        { std::nullopt, false },
    };
    for (const auto &item : cases) {
        // Set again in each round, because the round before has hidden b and trimmed the indexes.
        // The entries -1 and 40 must fall away too, so an index needs a range check before its
        // line is looked up.
        f.view().visibleLayerIds[u"c"_s] = { u"a"_s, u"b"_s };
        f.view().selectedLineIndexes = { 0, 2, 3, -1, 40 };
        f.view().selection = item.selection;
        layers.setLayerVisible(u"b"_s, false);
        EXPECT_EQ(f.view().selectedLineIndexes, QSet<int>{ 0 });
        EXPECT_EQ(f.view().selection.has_value(), item.kept);
        EXPECT_EQ(f.page->statusObject.text(), u"Prikaz slojev je posodobljen."_s);
    }
}

TEST(LayerViewOperations, HidingSelectedLinesCountsTheSelection)
{
    LayeredWorkspace f;
    LayerViewOperations layers(*f.page, f.selection());
    // One line is hidden beforehand to tell the two counts apart: the status reports the 3 lines
    // hidden now, while the set then holds 4. Selected indexes 2 to 4 are stored as the ids b1 to
    // b3.
    f.view().hiddenLineIds[u"c"_s] = { u"a1"_s };
    f.view().selectedLineIndexes = { 2, 3, 4 };
    f.view().selection = SketchSelection{ SketchElementKind::line, 2 };
    layers.hideSelectedLines();
    EXPECT_EQ(f.page->statusObject.text(), u"Število skritih črt v tem pogledu: 3."_s);
    EXPECT_EQ(f.view().hiddenLineIds.value(u"c"_s), (Ids{ u"a1"_s, u"b1"_s, u"b2"_s, u"b3"_s }));
    // A hidden line must not stay selected, so both the index set and the single selection are
    // emptied.
    EXPECT_TRUE(f.view().selectedLineIndexes.isEmpty());
    EXPECT_FALSE(f.view().selection);

    const MeasurementDocument &document = f.capture.capture.document;
    // The count takes in the hidden lines of one layer in one capture; a capture with no entry
    // gives 0.
    EXPECT_EQ(hiddenLineCountForLayer(f.view(), document, u"c"_s, u"b"_s), 3);
    EXPECT_EQ(hiddenLineCountForLayer(f.view(), document, u"c"_s, u"a"_s), 1);
    EXPECT_EQ(hiddenLineCountForLayer(f.view(), document, u"other"_s, u"b"_s), 0);

    layers.showHiddenLinesForLayer(u"b"_s);
    EXPECT_EQ(f.view().hiddenLineIds.value(u"c"_s), Ids{ u"a1"_s });
    EXPECT_EQ(f.page->statusObject.text(), u"Skrite črte izbranega sloja so znova prikazane."_s);
    // Showing the last hidden line removes the capture's entry instead of leaving an empty set
    // behind.
    layers.showHiddenLinesForLayer(u"a"_s);
    EXPECT_FALSE(f.view().hiddenLineIds.contains(u"c"_s));

    // The selection was emptied by the first call, so a second one must return early and not
    // rebuild the page.
    const int rebuilds = f.page->rebuilds;
    layers.hideSelectedLines(); // nothing selected
    EXPECT_EQ(f.page->rebuilds, rebuilds);
}

TEST(LayerViewOperations, ShowAllAndRestore)
{
    LayeredWorkspace f;
    LayerViewOperations layers(*f.page, f.selection());
    f.view().hiddenLineIds[u"c"_s] = { u"a1"_s };
    f.view().isolationLayerIds.insert(u"c"_s, u"a"_s);
    // Also shows c, which the document stores as hidden, and ends the isolation. Lines hidden one
    // by one are a separate matter, so a1 stays hidden.
    layers.showAllLayers();
    EXPECT_EQ(f.view().visibleLayerIds.value(u"c"_s), (Ids{ u"a"_s, u"b"_s, u"c"_s }));
    EXPECT_FALSE(f.view().isolationLayerIds.contains(u"c"_s));
    EXPECT_EQ(f.view().hiddenLineIds.value(u"c"_s), Ids{ u"a1"_s });
    EXPECT_EQ(f.page->statusObject.text(), u"Vsi sloji so prikazani."_s);

    // Goes back to the stored visibility and, unlike showing all layers, clears the hidden lines
    // as well.
    layers.restoreLayerVisibility();
    EXPECT_EQ(f.view().visibleLayerIds.value(u"c"_s), (Ids{ u"a"_s, u"b"_s }));
    EXPECT_FALSE(f.view().hiddenLineIds.contains(u"c"_s));
    EXPECT_EQ(f.page->statusObject.text(), u"Izvorni prikaz slojev je obnovljen."_s);

    f.view().hiddenLineIds[u"c"_s] = { u"a1"_s };
    layers.showAllLines();
    EXPECT_FALSE(f.view().hiddenLineIds.contains(u"c"_s));
    EXPECT_EQ(f.page->statusObject.text(), u"Vse črte so prikazane."_s);
}

TEST(LayerViewOperations, EditModeShowingActivatesAndUnlocksHidingOnlyUnlocks)
{
    LayeredWorkspace f;
    ViewerEditController &editor = f.startEditing();
    // Both layers are locked first, so that the unlocking can be seen when showing as well as when
    // hiding.
    editor.updateLayer(u"c"_s, { .isLocked = true });
    editor.updateLayer(u"b"_s, { .isLocked = true });
    LayerViewOperations layers(*f.page, f.selection());
    ASSERT_TRUE(layers.layerEditGate());

    // In edit mode, showing a layer also unlocks it and makes it the active one, in the document
    // as well as in the view.
    layers.setLayerVisible(u"c"_s, true);
    const SketchLayer *shown = editor.document().layerById(u"c"_s);
    EXPECT_TRUE(shown->isVisible);
    EXPECT_FALSE(shown->isLocked);
    EXPECT_EQ(editor.document().activeLayerId, u"c"_s);
    EXPECT_TRUE(f.view().visibleLayerIds.value(u"c"_s).contains(u"c"_s));

    // Hiding clears the lock too, but must not make b active, so c keeps that role.
    layers.setLayerVisible(u"b"_s, false);
    const SketchLayer *hidden = editor.document().layerById(u"b"_s);
    EXPECT_FALSE(hidden->isVisible);
    EXPECT_FALSE(hidden->isLocked);
    EXPECT_EQ(editor.document().activeLayerId, u"c"_s);
    EXPECT_FALSE(f.view().visibleLayerIds.value(u"c"_s).contains(u"b"_s));
}

TEST(LayerViewOperations, NothingWithoutAShownCapture)
{
    // No capture is shown here, so the calls have to return before they touch a map; indexing one
    // with a missing capture's id would leave an entry behind.
    WorkspaceFixture f;
    LayerViewOperations layers(*f.page, f.workspace->selection());
    layers.setLayerVisible(u"a"_s, false);
    layers.toggleLayerIsolation(u"a"_s);
    layers.showAllLayers();
    layers.restoreLayerVisibility();
    layers.showAllLines();
    layers.showHiddenLinesForLayer(u"a"_s);
    EXPECT_EQ(f.page->rebuilds, 0);
    EXPECT_TRUE(f.page->viewState.visibleLayerIds.isEmpty());
}

} // namespace
} // namespace korvane
