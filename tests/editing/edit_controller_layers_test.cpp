// Creating, changing, deleting and activating layers, and moving elements between them.

#include "editing/edit_controller.h"

#include "base/failure.h"
#include "editing/edit_controller_fixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Layer names of a document, in order.
QStringList layerNames(const MeasurementDocument &document)
{
    QStringList names;
    for (const SketchLayer &layer : document.layers) {
        names << layer.name;
    }
    return names;
}

// The index is used unchecked, so it must be a valid position in the list of its kind; a negative
// one would turn huge in the cast. The marker case breaks out to the return after the switch,
// which gives every path a value without needing a default label.
QString layerOf(const MeasurementDocument &document, const SketchSelection &selection)
{
    const auto index = static_cast<size_t>(selection.index);
    switch (selection.kind) {
    case SketchElementKind::line:
        return document.lines[index].layerId;
    case SketchElementKind::area:
        return document.areas[index].layerId;
    case SketchElementKind::text:
        return document.textNotes[index].layerId;
    case SketchElementKind::marker:
        break;
    }
    return document.markers[index].layerId;
}

} // namespace

// Each case builds a fresh controller, so a layer created in one case cannot make a name taken in
// the next.
TEST(EditControllerLayersTest, CreateLayerTrimsActivatesAndRefusesTakenOrBadNames)
{
    struct Case
    {
        const char *name;
        QString layerName;
        bool created;
    };
    // Names are judged after trimming: three blanks count as empty, and " SKRITO " becomes
    // "SKRITO", which collides with the layer "Skrito" because case is ignored. The length limit
    // sits between 40 and 41 characters.
    const Case cases[] = {
        { "trimmed name", QStringLiteral("  Elektrika  "), true },
        { "forty characters", QString(40, QLatin1Char('e')), true },
        { "forty-one characters", QString(41, QLatin1Char('e')), false },
        { "blank", QStringLiteral("   "), false },
        { "taken in another case", QStringLiteral("dimenzije"), false },
        { "taken after trimming", QStringLiteral(" SKRITO "), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        ChangeCounter counter(controller);
        EXPECT_EQ(controller.createLayer(c.layerName, SketchLineColor::green), c.created);
        // A refusal must stay silent, while a success notifies once although it both adds the
        // layer and activates it.
        EXPECT_EQ(counter.count(), c.created ? 1 : 0);
        if (!c.created) {
            EXPECT_EQ(controller.document(), sampleDocument());
            continue;
        }
        const SketchLayer &layer = controller.document().layers.back();
        EXPECT_EQ(layer.name, c.layerName.trimmed());
        EXPECT_TRUE(layer.id.startsWith(QStringLiteral("layer-")));
        EXPECT_EQ(layer.color, SketchLineColor::green);
        EXPECT_FALSE(layer.customColorHex);
        EXPECT_TRUE(layer.isVisible);
        EXPECT_FALSE(layer.isLocked);
        EXPECT_EQ(layer.opacity, 1);
        EXPECT_EQ(controller.document().activeLayerId, layer.id);
        EXPECT_EQ(controller.changes().front().label, QStringLiteral("Dodan sloj ") + layer.name);
        // A single undo therefore has to take back the new layer together with its activation.
        EXPECT_EQ(controller.undoCount(), 1) << "layer and activation are one change";
    }
}

TEST(EditControllerLayersTest, TheThirtyThirdLayerCannotBeCreated)
{
    ViewerEditController controller(emptyDocument(), kPhotoSha256, 4000, 3000);
    // The document starts with one layer, so the 31 creations for i = 2 to 32 fill it to 32. The
    // names all differ, which leaves the limit as the reason for the refusal after the loop.
    for (int i = 2; i <= 32; ++i) {
        ASSERT_TRUE(
            controller.createLayer(QStringLiteral("Sloj %1").arg(i), SketchLineColor::teal));
    }
    EXPECT_EQ(controller.document().layers.size(), 32u);
    EXPECT_FALSE(controller.createLayer(QStringLiteral("Sloj 33"), SketchLineColor::teal));
}

TEST(EditControllerLayersTest, DeleteLayerMovesItsElementsToTheFirstRemainingLayer)
{
    MeasurementDocument document = sampleDocument();
    // The locked layer is made active before construction, so that deleting the default layer
    // first tests the deletion of a layer that is not active.
    document.activeLayerId = kLockedLayerId;
    ViewerEditController controller(document, kPhotoSha256, 4000, 3000);
    // The marker sits on the layer about to be deleted and ends up on the hidden one, where
    // select() would not accept it. The deletion has to drop this selection.
    controller.select(SketchSelection{ SketchElementKind::marker, 0 });

    // Deleting the first layer makes the hidden one, next in order, the fallback.
    ASSERT_TRUE(controller.deleteLayer(kDefaultLayerId));
    const MeasurementDocument &after = controller.document();
    EXPECT_EQ(layerNames(after),
        (QStringList{
            QStringLiteral("Skrito"), QStringLiteral("Zaklenjeno"), QStringLiteral("Rezerva") }));
    EXPECT_EQ(after.activeLayerId, kLockedLayerId) << "a non-active layer was deleted";
    EXPECT_EQ(after.lines[kPlainLine].layerId, kHiddenLayerId);
    // Elements of other layers keep their layer; the move touches those of the deleted layer.
    EXPECT_EQ(after.lines[kLineOnLockedLayer].layerId, kLockedLayerId);
    EXPECT_EQ(after.areas[0].layerId, kHiddenLayerId);
    EXPECT_EQ(after.textNotes[0].layerId, kHiddenLayerId);
    EXPECT_EQ(after.markers[0].layerId, kHiddenLayerId);
    EXPECT_FALSE(controller.selection());
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Izbrisan sloj"));

    // Deleting the active layer activates the fallback.
    ASSERT_TRUE(controller.deleteLayer(kLockedLayerId));
    EXPECT_EQ(controller.document().activeLayerId, kHiddenLayerId);
    EXPECT_EQ(controller.document().lines[kLineOnLockedLayer].layerId, kHiddenLayerId);

    // Two layers are left here. An unknown id is refused, deleting the hidden layer leaves one,
    // and that last one is refused, so a document keeps at least one layer.
    EXPECT_FALSE(controller.deleteLayer(QStringLiteral("layer-missing")));
    ASSERT_TRUE(controller.deleteLayer(kHiddenLayerId));
    EXPECT_FALSE(controller.deleteLayer(kSpareLayerId)) << "the only layer stays";
    EXPECT_EQ(controller.document().layers.size(), 1u);
}

TEST(EditControllerLayersTest, UpdateLayerCommitsAndClearsAHiddenSelection)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(SketchSelection{ SketchElementKind::text, 0 });

    // The second argument is a patch: fields that are not named keep their value, which is why
    // visibility is still true afterwards. The name is trimmed here just as createLayer() does it.
    controller.updateLayer(kDefaultLayerId, { .name = QStringLiteral("  Mere "), .opacity = 0.5 });
    const SketchLayer &renamed = controller.document().layers[0];
    EXPECT_EQ(renamed.name, QStringLiteral("Mere"));
    EXPECT_EQ(renamed.opacity, 0.5);
    EXPECT_TRUE(renamed.isVisible);
    EXPECT_TRUE(controller.selection()) << "still visible";
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Urejen sloj"));

    // An update that changes nothing is still a change.
    controller.updateLayer(kDefaultLayerId, {});
    // One entry comes from the rename and one from the empty patch, so a caller that wants no undo
    // step for an unchanged layer must not make the call.
    EXPECT_EQ(controller.undoCount(), 2);

    // The selected text lies on this layer. Hiding the layer clears the selection, since a hidden
    // element may not be selected.
    controller.updateLayer(kDefaultLayerId, { .isVisible = false });
    EXPECT_FALSE(controller.selection());

    // The counter starts after the earlier commits, so zero means that the unknown id was ignored
    // without a notification.
    ChangeCounter counter(controller);
    controller.updateLayer(QStringLiteral("layer-missing"), { .isLocked = true });
    EXPECT_EQ(counter.count(), 0);
}

// createLayer() returns false for a bad name, but updateLayer() has no result and lets the
// validation of the changed document throw. Callers must be ready for a FormatException.
TEST(EditControllerLayersTest, UpdateLayerLeavesNameChecksToValidation)
{
    struct Case
    {
        const char *name;
        QString layerName;
        const char *message;
    };
    // A blank name is trimmed to empty and shares its message with the overlong one; a taken name
    // is reported separately. "skrito" differs from the other layer's name in case alone and still
    // counts as a duplicate.
    const Case cases[] = {
        { "another layer's name", QStringLiteral("skrito"), "Duplicate sketch layer id or name." },
        { "blank name", QStringLiteral("  "), "A sketch layer is invalid." },
        { "forty-one characters", QString(41, QLatin1Char('x')), "A sketch layer is invalid." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        try {
            controller.updateLayer(kDefaultLayerId, { .name = c.layerName });
            // ADD_FAILURE records the failure without leaving the test, so the checks below and
            // the remaining cases still run.
            ADD_FAILURE() << "the name was accepted";
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        // The throw must come before anything is stored: the document is as it was and no undo
        // entry exists.
        EXPECT_EQ(controller.document(), sampleDocument());
        EXPECT_FALSE(controller.canUndo());
    }
}

TEST(EditControllerLayersTest, SetActiveLayerIsAnUndoableChange)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ChangeCounter counter(controller);
    // Activating the layer that is already active, or an unknown one, is ignored, unlike an empty
    // updateLayer(), which commits.
    controller.setActiveLayer(kDefaultLayerId);
    controller.setActiveLayer(QStringLiteral("layer-missing"));
    EXPECT_EQ(counter.count(), 0);

    // A locked layer can be activated; the lock shows up in canEditActiveLayer(), which then
    // blocks new elements.
    controller.setActiveLayer(kLockedLayerId);
    EXPECT_EQ(controller.document().activeLayerId, kLockedLayerId);
    EXPECT_FALSE(controller.canEditActiveLayer());
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Spremenjen aktivni sloj"));
    controller.undo();
    EXPECT_EQ(controller.document().activeLayerId, kDefaultLayerId);
}

TEST(EditControllerLayersTest, SetSelectedLayerMovesAnEditableElementToAnOpenLayer)
{
    struct Case
    {
        SketchSelection selection;
        const char *label;
    };
    // The label depends on the element kind, and the participle changes with the noun
    // ("prestavljena", "prestavljen"), so it cannot be one text with the noun filled in.
    const Case moves[] = {
        { { SketchElementKind::line, kPlainLine }, "Črta prestavljena na sloj" },
        { { SketchElementKind::area, 0 }, "Površina prestavljena na sloj" },
        { { SketchElementKind::text, 0 }, "Zapis prestavljen na sloj" },
        { { SketchElementKind::marker, 0 }, "Oznaka prestavljena na sloj" },
    };
    for (const Case &c : moves) {
        SCOPED_TRACE(c.label);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        controller.select(c.selection);
        controller.setSelectedLayer(kSpareLayerId);
        // The labels are plain char strings with non-ASCII letters, so they must be read as UTF-8
        // for the comparison.
        EXPECT_EQ(controller.changes().front().label, QString::fromUtf8(c.label));
        EXPECT_EQ(controller.selection(), c.selection) << "the selection stays on the element";
        EXPECT_EQ(layerOf(controller.document(), c.selection), kSpareLayerId);
    }

    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(SketchSelection{ SketchElementKind::line, kPlainLine });
    // The plain line is already on the default layer, so the document's layers stay the same and
    // yet an undo step is added.
    controller.setSelectedLayer(kDefaultLayerId);
    EXPECT_EQ(controller.undoCount(), 1) << "a move to the same layer still commits";
    EXPECT_EQ(controller.document().lines[kPlainLine].layerId, kDefaultLayerId);

    ChangeCounter counter(controller);
    // Locked, hidden and unknown targets are refused in turn. The undo count of 1 at the end
    // covers these and the two refused moves that follow.
    controller.setSelectedLayer(kLockedLayerId);
    controller.setSelectedLayer(kHiddenLayerId);
    controller.setSelectedLayer(QStringLiteral("layer-missing"));
    // An element on a locked layer can be selected but not moved away, even to an open layer.
    controller.select(SketchSelection{ SketchElementKind::line, kLineOnLockedLayer });
    // Selecting notifies too, so take() resets the counter before the next move is tried.
    counter.take();
    controller.setSelectedLayer(kSpareLayerId);
    controller.select(std::nullopt);
    counter.take();
    controller.setSelectedLayer(kSpareLayerId);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(controller.undoCount(), 1);
}

TEST(EditControllerLayersTest, RestoreLayerVisibilityCommitsOnlyARealChange)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(SketchSelection{ SketchElementKind::marker, 0 });

    // The first two entries match the current visibility and the third names no layer, so nothing
    // differs: the result is false and no undo step is made.
    const QHash<QString, bool> agreeing{ { kDefaultLayerId, true }, { kHiddenLayerId, false },
        { QStringLiteral("layer-missing"), false } };
    EXPECT_FALSE(controller.restoreLayerVisibility(agreeing));
    EXPECT_FALSE(controller.canUndo());

    // Both flips are made in one commit. The map need not list every layer, and the result tells
    // the caller whether anything changed.
    EXPECT_TRUE(controller.restoreLayerVisibility(
        { { kDefaultLayerId, false }, { kHiddenLayerId, true } }));
    EXPECT_FALSE(controller.document().layers[0].isVisible);
    EXPECT_TRUE(controller.document().layers[1].isVisible);
    EXPECT_TRUE(controller.document().layers[2].isVisible) << "absent ids keep their visibility";
    EXPECT_FALSE(controller.selection()) << "the marker's layer is hidden now";
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Obnovljena vidnost slojev"));
}
