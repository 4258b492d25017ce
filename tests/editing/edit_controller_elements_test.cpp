// Inspector edits of the selected element, its removal, and handle drags.

#include "editing/edit_controller.h"

#include "base/failure.h"
#include "editing/edit_controller_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A selection pairs an element kind with an index into that kind's list in the document. Lines go
// by the named indices of the fixtures, while the area, text note and marker used here sit at
// index 0 of their lists.
constexpr SketchSelection kPlainLineSelection{ SketchElementKind::line, kPlainLine };
constexpr SketchSelection kAreaSelection{ SketchElementKind::area, 0 };
constexpr SketchSelection kTextSelection{ SketchElementKind::text, 0 };
constexpr SketchSelection kMarkerSelection{ SketchElementKind::marker, 0 };

// Meant for coordinates that come out of adding an offset, where rounding can leave the last bits
// off. Points taken over or clamped without such a sum are compared exactly with EXPECT_EQ
// instead.
void expectNear(const NormalizedPoint &actual, const NormalizedPoint &expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

} // namespace

// An edit reports by its return value whether it was committed. A refusal is silent: it returns
// false, notifies no listener and leaves the document equal to the sample. A lock on the line
// itself does not stop inspector edits, a lock on its layer does.
TEST(EditControllerElementsTest, InspectorEditsCommitOnlyOnAnEditableSelectionOfTheirKind)
{
    using Edit = std::function<bool(ViewerEditController &)>;
    const Edit renameArea = [](ViewerEditController &c) {
        return c.updateSelectedArea(QStringLiteral("  Kuhinja "));
    };
    const Edit editText = [](ViewerEditController &c) {
        return c.updateSelectedText(QStringLiteral(" Nova opomba "));
    };
    const Edit editMarker = [](ViewerEditController &c) {
        return c.updateSelectedMarker(SketchMarkerKind::detail, QStringLiteral(" B "),
            QStringLiteral(" Pod oknom "), SketchMarkerSymbol::note);
    };
    const Edit colourLine = [](ViewerEditController &c) {
        return c.updateSelectedLine({ .color = SketchLineColor::red });
    };
    struct Case
    {
        const char *name;
        std::optional<SketchSelection> selection;
        Edit edit;
        bool committed;
        // Read for committed cases only, so refused ones leave it empty. It is UTF-8 text and must
        // go through QString::fromUtf8 to keep letters such as š and č.
        const char *label;
    };
    const Case cases[] = {
        { "area renamed", kAreaSelection, renameArea, true, "Urejena površina" },
        { "text edited", kTextSelection, editText, true, "Urejen zapis" },
        { "marker edited", kMarkerSelection, editMarker, true, "Urejena oznaka" },
        { "line coloured", kPlainLineSelection, colourLine, true, "Urejena merilna črta" },
        { "locked line still edited", SketchSelection{ SketchElementKind::line, kLockedLine },
            colourLine, true, "Urejena merilna črta" },
        { "line on a locked layer", SketchSelection{ SketchElementKind::line, kLineOnLockedLayer },
            colourLine, false, "" },
        { "nothing selected", std::nullopt, renameArea, false, "" },
        { "other kind selected", kTextSelection, renameArea, false, "" },
        { "empty area name", kAreaSelection,
            [](ViewerEditController &c) { return c.updateSelectedArea(QStringLiteral("  ")); },
            false, "" },
        { "empty text", kTextSelection,
            [](ViewerEditController &c) { return c.updateSelectedText(QString()); }, false, "" },
        { "marker turned into a photo link", kMarkerSelection,
            [](ViewerEditController &c) {
                // Refused whatever the other arguments are worth to the marker: photoLink is not a
                // symbol the inspector may give to a plain marker, and the refusal comes as false,
                // not as an exception.
                return c.updateSelectedMarker(
                    SketchMarkerKind::point, QString(), QString(), SketchMarkerSymbol::photoLink);
            },
            false, "" },
        { "note symbol without a note", kMarkerSelection,
            [](ViewerEditController &c) {
                // The note is a single space, which trims to nothing, so the note symbol would
                // stand for an empty note.
                return c.updateSelectedMarker(SketchMarkerKind::point, QStringLiteral("A"),
                    QStringLiteral(" "), SketchMarkerSymbol::note);
            },
            false, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller for each case keeps an earlier commit out of changes() and the
        // document comparison.
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        controller.select(c.selection);
        // Created after select(), so a notification from selecting cannot enter the count and one
        // commit reads as exactly 1.
        ChangeCounter counter(controller);
        EXPECT_EQ(c.edit(controller), c.committed);
        EXPECT_EQ(counter.count(), c.committed ? 1 : 0);
        if (c.committed) {
            // changes() lists the newest entry first, so front() is the edit just made.
            EXPECT_EQ(controller.changes().front().label, QString::fromUtf8(c.label));
            EXPECT_EQ(controller.selection(), c.selection);
        } else {
            EXPECT_EQ(controller.document(), sampleDocument());
        }
    }
}

TEST(EditControllerElementsTest, InspectorEditsStoreTrimmedAndCutValues)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(kAreaSelection);
    // Trimming has to come before cutting. The input is one space and 90 letters: trimmed to 90
    // and then cut, it gives 80 letters, whereas cutting first would keep the space and leave 79
    // after the trim.
    ASSERT_TRUE(controller.updateSelectedArea(QStringLiteral(" ") + QString(90, QLatin1Char('a'))));
    EXPECT_EQ(controller.document().areas[0].label, QString(80, QLatin1Char('a')));
    EXPECT_TRUE(controller.document().areas[0].scaleMmPerNormalizedUnit)
        << "renaming keeps calibration";

    controller.select(kMarkerSelection);
    ASSERT_TRUE(controller.updateSelectedMarker(SketchMarkerKind::detail, QStringLiteral(" B "),
        QStringLiteral(" Pod oknom "), SketchMarkerSymbol::note));
    // This refers into the controller's own document, so its values are read before the next
    // update commits.
    const SketchMarker &marker = controller.document().markers[0];
    EXPECT_EQ(marker.label, QStringLiteral("B"));
    EXPECT_EQ(marker.note, QStringLiteral("Pod oknom"));
    EXPECT_EQ(marker.kind, SketchMarkerKind::detail);
    EXPECT_EQ(marker.symbol, SketchMarkerSymbol::note);
    // The inspector sets kind, label, note and symbol; the place of the marker must survive that.
    EXPECT_EQ(marker.position, sampleDocument().markers[0].position);

    // An identical update still commits.
    const qint64 revision = controller.document().revision;
    ASSERT_TRUE(controller.updateSelectedMarker(SketchMarkerKind::detail, QStringLiteral("B"),
        QStringLiteral("Pod oknom"), SketchMarkerSymbol::note));
    EXPECT_EQ(controller.document().revision, revision + 1);
}

// Follows one line from no value to a first value and then to a second, and checks that the
// history tells the two steps apart as assigned and changed.
TEST(EditControllerElementsTest, TypedValuesAreAuditedAndClearTheLaserSource)
{
    MeasurementDocument document = sampleDocument();
    // The sample line carries a Bluetooth value with a laser reference. Value, unit, source and
    // reference are emptied together so that the first typed value counts as assigned, not as a
    // change of an older one.
    document.lines[kPlainLine].valueMm.reset();
    document.lines[kPlainLine].displayUnit.reset();
    document.lines[kPlainLine].source.reset();
    document.lines[kPlainLine].laserReference.reset();
    ViewerEditController controller(document, kPhotoSha256, 4000, 3000);
    controller.select(kPlainLineSelection);

    // The value is in millimetres whatever the display unit is: 2500 shown in metres is still
    // stored as 2500.
    ASSERT_TRUE(controller.updateSelectedLine(
        { .valueMm = 2500, .displayUnit = MeasurementUnit::meter, .isApproximate = true }));
    // Fields left out of the update keep their state. This one does not mention isApproximate, so
    // the flag set by the first update is still true afterwards.
    ASSERT_TRUE(controller.updateSelectedLine(
        { .valueMm = 2510, .displayUnit = MeasurementUnit::centimeter }));
    const MeasurementLine &line = controller.document().lines[kPlainLine];
    EXPECT_EQ(line.valueMm, 2510);
    EXPECT_EQ(line.displayUnit, MeasurementUnit::centimeter);
    EXPECT_EQ(line.source, MeasurementSource::manual);
    EXPECT_TRUE(line.isApproximate);
    ASSERT_EQ(line.history.size(), 2u);
    const MeasurementAuditEntry &first = line.history[0];
    EXPECT_EQ(first.action, MeasurementAuditAction::assigned);
    // There was no value before the first entry, so its previous value is empty, not zero.
    EXPECT_FALSE(first.previousValueMm);
    EXPECT_EQ(first.valueMm, 2500);
    EXPECT_EQ(first.displayUnit, MeasurementUnit::meter);
    EXPECT_EQ(first.inputLabel, QStringLiteral("Korvane Viewer"));
    const MeasurementAuditEntry &second = line.history[1];
    EXPECT_EQ(second.action, MeasurementAuditAction::changed);
    // The second entry holds both sides of the change, 2500 in metres before and 2510 in
    // centimetres after, so the older value can still be read once the line has moved on.
    EXPECT_EQ(second.previousValueMm, 2500);
    EXPECT_EQ(second.previousDisplayUnit, MeasurementUnit::meter);
    EXPECT_EQ(second.previousSource, MeasurementSource::manual);
    EXPECT_EQ(second.source, MeasurementSource::manual);
}

// Takes one line through three updates in a row: style only, a typed value, then clearing. Each
// step builds on the state the last one left, so their order matters.
TEST(EditControllerElementsTest, LineUpdateOfABluetoothValue)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(kPlainLineSelection);

    // Style changes keep the value and its source; a colour stops using the layer colour.
    ASSERT_TRUE(controller.updateSelectedLine(
        { .color = SketchLineColor::red, .pattern = SketchLinePattern::dashed, .strokeWidth = 5 }));
    // A copy, not a reference, so it shows the line as it was at this moment and has to be fetched
    // again after each update.
    MeasurementLine line = controller.document().lines[kPlainLine];
    EXPECT_EQ(line.source, MeasurementSource::bluetooth);
    EXPECT_EQ(line.laserReference, MeasurementLaserReference::rear);
    EXPECT_FALSE(line.useLayerColor);
    EXPECT_EQ(line.pattern, SketchLinePattern::dashed);
    EXPECT_EQ(line.strokeWidth, 5);
    // The history records measured values, so colour, pattern and stroke width leave no entry.
    EXPECT_TRUE(line.history.empty());

    // Typing over the laser value of 1200 turns the source to manual and drops the laser
    // reference, which would otherwise describe a measurement that no longer stands. The entry
    // keeps bluetooth as the previous source.
    ASSERT_TRUE(controller.updateSelectedLine(
        { .valueMm = 1300, .displayUnit = MeasurementUnit::centimeter }));
    line = controller.document().lines[kPlainLine];
    EXPECT_EQ(line.source, MeasurementSource::manual);
    EXPECT_FALSE(line.laserReference);
    ASSERT_EQ(line.history.size(), 1u);
    EXPECT_EQ(line.history[0].previousSource, MeasurementSource::bluetooth);

    // clearMeasurement wins over the other measurement fields of the same update: the 1400 is not
    // stored and the approximate flag ends up false although true was passed.
    ASSERT_TRUE(controller.updateSelectedLine(
        { .valueMm = 1400, .clearMeasurement = true, .isApproximate = true }));
    line = controller.document().lines[kPlainLine];
    EXPECT_FALSE(line.valueMm);
    EXPECT_FALSE(line.displayUnit);
    EXPECT_FALSE(line.source);
    EXPECT_FALSE(line.isApproximate);
    EXPECT_EQ(line.history.size(), 1u) << "clearing writes no history entry";
}

// Unlike the refused edits that return false, a value of zero or less raises a FormatException.
// The update must then be without trace: same document, no undo step, no change entry and no
// notification.
TEST(EditControllerElementsTest, NonPositiveValueFailsValidationAndChangesNothing)
{
    for (const double value : { 0.0, -5.0 }) {
        SCOPED_TRACE(value);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        controller.select(kPlainLineSelection);
        ChangeCounter counter(controller);
        try {
            controller.updateSelectedLine(
                { .valueMm = value, .displayUnit = MeasurementUnit::millimeter });
            // Reached only when the call returns normally, so a value that slips through fails the
            // test even without an exception to look at.
            ADD_FAILURE() << "the value was accepted";
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("A measurement line is invalid."));
        }
        EXPECT_EQ(controller.document(), sampleDocument());
        EXPECT_FALSE(controller.canUndo());
        EXPECT_TRUE(controller.changes().isEmpty());
        EXPECT_EQ(counter.count(), 0);
    }
}

// The history of a line is capped at 100 entries, and the oldest one makes room. The 101 updates
// write 1001 to 1101, so 1001 drops out and the kept entries run from 1002 to 1101.
TEST(EditControllerElementsTest, LineHistoryKeepsTheNewestHundredEntries)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(kPlainLineSelection);
    for (int i = 1; i <= 101; ++i) {
        // The value differs on every pass, so each update is a real change that writes its own
        // entry.
        ASSERT_TRUE(controller.updateSelectedLine(
            { .valueMm = 1000.0 + i, .displayUnit = MeasurementUnit::millimeter }));
    }
    const MeasurementLine &line = controller.document().lines[kPlainLine];
    ASSERT_EQ(line.history.size(), 100u);
    // A line's history runs from oldest to newest, the opposite of changes(), where the newest
    // stands in front.
    EXPECT_EQ(line.history.front().valueMm, 1002);
    EXPECT_EQ(line.history.back().valueMm, 1101);
}

// Removal follows the same lock rule as inspector edits: a line that is itself locked can be
// removed, one on a locked layer cannot. The refused cases run last, on a controller of their own.
TEST(EditControllerElementsTest, RemoveSelectedRemovesEditableElements)
{
    struct Case
    {
        SketchSelection selection;
        const char *label;
    };
    const Case cases[] = {
        { kPlainLineSelection, "Izbrisana merilna črta" },
        { kAreaSelection, "Izbrisana površina" },
        { kTextSelection, "Izbrisan zapis" },
        { kMarkerSelection, "Izbrisana oznaka" },
        { { SketchElementKind::line, kLockedLine }, "Izbrisana merilna črta" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        controller.select(c.selection);
        ChangeCounter counter(controller);
        EXPECT_TRUE(controller.removeSelected());
        EXPECT_EQ(counter.count(), 1);
        // The selection is an index, so once the element is gone it would point at its successor
        // or past the end of the list. Removal therefore clears it.
        EXPECT_FALSE(controller.selection());
        EXPECT_EQ(controller.changes().front().label, QString::fromUtf8(c.label));
        const MeasurementDocument &before = sampleDocument();
        const MeasurementDocument &after = controller.document();
        // The total over the four lists must fall by exactly one. This matters for the plain line,
        // which is the area's reference: the area loses its scale but stays in the document.
        EXPECT_EQ(
            after.lines.size() + after.areas.size() + after.textNotes.size() + after.markers.size(),
            before.lines.size() + before.areas.size() + before.textNotes.size()
                + before.markers.size() - 1);
    }

    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    EXPECT_FALSE(controller.removeSelected()) << "nothing selected";
    controller.select(SketchSelection{ SketchElementKind::line, kLineOnLockedLayer });
    EXPECT_FALSE(controller.removeSelected()) << "locked layer";
    EXPECT_EQ(controller.document(), sampleDocument());
}

// An area's scale is derived from its reference line, so neither the scale nor the id may outlive
// that line. Both changes belong to one commit, or a single undo would bring back the line without
// the calibration.
TEST(EditControllerElementsTest, RemovingAReferenceLineUncalibratesItsAreaInOneStep)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(kPlainLineSelection);
    ASSERT_TRUE(controller.removeSelected());
    const SketchArea &area = controller.document().areas[0];
    EXPECT_FALSE(area.scaleMmPerNormalizedUnit);
    EXPECT_FALSE(area.referenceLineId);
    EXPECT_EQ(controller.undoCount(), 1);

    controller.undo();
    EXPECT_EQ(controller.document().areas, sampleDocument().areas);
    EXPECT_EQ(controller.document().lines, sampleDocument().lines);
}

// ---- dragging -------------------------------------------------------------------------

class EditControllerDragTest : public ::testing::Test
{
protected:
    // Drags start only under the select tool, so the fixture switches to it before each test.
    EditControllerDragTest()
        : controller(sampleDocument(), kPhotoSha256, 4000, 3000)
    {
        controller.setTool(ViewerEditorTool::select);
    }

    // One whole drag from `from` to `to`.
    void drag(const ViewerEditDragTarget &target, NormalizedPoint from, NormalizedPoint to)
    {
        // A failed ASSERT leaves this helper but not the test that called it; the test then goes
        // on with a document that has not moved.
        ASSERT_TRUE(controller.beginDrag(target, from));
        // The stop halfway makes the drag more than one update, so the tests also cover that the
        // result depends on the last pointer position and not on the steps in between.
        controller.updateDrag({ (from.x + to.x) / 2, (from.y + to.y) / 2 });
        controller.updateDrag(to);
        controller.endDrag();
    }

    ViewerEditController controller;
};

// The flag in the drag target picks the handle: true is the start, false the end, and an empty one
// drags the whole element. A single point is clamped per coordinate, so the pointer at (1.3, -0.2)
// puts the start at (1, 0).
TEST_F(EditControllerDragTest, LineEndDraggedPastThePhotoStopsOnItsBorder)
{
    drag({ kPlainLineSelection, true, std::nullopt }, { 0.1, 0.2 }, { 1.3, -0.2 });
    const MeasurementLine &line = controller.document().lines[kPlainLine];
    EXPECT_EQ(line.start, (NormalizedPoint{ 1, 0 }));
    EXPECT_EQ(line.end, sampleDocument().lines[kPlainLine].end);
    EXPECT_EQ(line.valueMm, 1200) << "moving an end keeps the measurement";
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Premaknjena merilna črta"));
    // The two updates during the drag do not count; the whole drag is one revision.
    EXPECT_EQ(controller.document().revision, 1);
}

TEST_F(EditControllerDragTest, WholeLineDraggedAgainstTheEdgeKeepsItsShape)
{
    // The line spans x 0.1..0.5; pulling it 0.8 to the right stops it at the right edge.
    drag({ kPlainLineSelection, std::nullopt, std::nullopt }, { 0.3, 0.2 }, { 1.1, 0.25 });
    const MeasurementLine &line = controller.document().lines[kPlainLine];
    // For a whole element the offset is limited, not the separate points. The pointer moves by
    // (0.8, 0.05), but the end at x 0.5 leaves room for 0.5, so x runs from 0.6 to 1.0 and the
    // length stays 0.4.
    expectNear(line.start, { 0.6, 0.25 });
    expectNear(line.end, { 1.0, 0.25 });
    // The tolerance of expectNear would let through an end a hair above 1.0, which is outside the
    // permitted range, so the upper bound is checked strictly as well.
    EXPECT_LE(line.end.x, 1.0);
}

// Anchors are part of the shape: they move by the same offset and also limit it. The pointer asks
// for 0.5 downwards and the end anchor grants 0.42, which takes the start from 0.5 to 0.92 and its
// anchor from 0.55 to 0.97.
TEST_F(EditControllerDragTest, WholeAnchoredLineMovesWithItsAnchorsAndLeavesItsPolyline)
{
    const SketchSelection anchored{ SketchElementKind::line, kAnchoredLine };
    drag({ anchored, std::nullopt, std::nullopt }, { 0.7, 0.5 }, { 0.7, 1.0 });
    const MeasurementLine &line = controller.document().lines[kAnchoredLine];
    // The lowest point is the end anchor at y 0.58, so the shift stops at 0.42.
    expectNear(line.start, { 0.6, 0.92 });
    expectNear(*line.korvaneStartAnchor, { 0.6, 0.97 });
    expectNear(*line.korvaneEndAnchor, { 0.9, 1.0 });
    // Both ends have moved away from the nodes they shared with the polyline, so both ids are
    // dropped.
    EXPECT_FALSE(line.startNodeId);
    EXPECT_FALSE(line.endNodeId);
}

TEST_F(EditControllerDragTest, AnchoredLineEndSlidesAlongItsAxis)
{
    const SketchSelection anchored{ SketchElementKind::line, kAnchoredLine };
    drag({ anchored, false, std::nullopt }, { 0.9, 0.5 }, { 0.8, 0.7 });
    const MeasurementLine &line = controller.document().lines[kAnchoredLine];
    // The line is horizontal at y 0.5. Its end takes only the x of the pointer, 0.8, while the
    // anchor goes to the pointer itself at (0.8, 0.7). The line stays straight and the anchor
    // carries the sideways part.
    EXPECT_EQ(line.end, (NormalizedPoint{ 0.8, 0.5 }));
    EXPECT_EQ(line.korvaneEndAnchor, (NormalizedPoint{ 0.8, 0.7 }));
    // Only the dragged end is cut from its node; the start has not moved and stays joined.
    EXPECT_EQ(line.startNodeId, QStringLiteral("node-a"));
    EXPECT_FALSE(line.endNodeId);
}

TEST_F(EditControllerDragTest, AreaVertexStaysOnTheBorderAndWholeAreaKeepsItsShape)
{
    drag({ kAreaSelection, std::nullopt, 1 }, { 0.4, 0.7 }, { 1.6, 0.65 });
    EXPECT_EQ(controller.document().areas[0].points[1], (NormalizedPoint{ 1, 0.65 }));
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Urejena geometrija površine"));

    // Puts the first shape back, since the numbers of the second drag are worked out from the
    // sample area.
    controller.undo();
    // The area spans x 0.2..0.4 and y 0.7..0.9; a vertex index out of range drags it whole.
    drag({ kAreaSelection, std::nullopt, 7 }, { 0.3, 0.8 }, { -0.5, 1.5 });
    const std::vector<NormalizedPoint> &points = controller.document().areas[0].points;
    // The pointer asks for (-0.8, 0.7), and the area has room for 0.2 to the left and 0.1
    // downwards. Applying (-0.2, 0.1) to all three vertices keeps the triangle's shape.
    expectNear(points[0], { 0.0, 0.8 });
    expectNear(points[1], { 0.2, 0.8 });
    expectNear(points[2], { 0.1, 1.0 });
}

TEST_F(EditControllerDragTest, NotesAndMarkersMoveByTheOffsetAndStayInside)
{
    drag({ kTextSelection, std::nullopt, std::nullopt }, { 0.3, 0.6 }, { 0.35, 0.9 });
    expectNear(controller.document().textNotes[0].position, { 0.35, 0.9 });
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Premaknjen zapis"));

    drag({ kMarkerSelection, std::nullopt, std::nullopt }, { 0.71, 0.7 }, { 0.51, 1.4 });
    // The marker lies at x 0.7 but is gripped at 0.71. The offset of -0.2 takes it to 0.5, not to
    // the pointer's 0.51, so it does not jump under the pointer. In y the move of 0.7 is cut to
    // the 0.3 left below it.
    expectNear(controller.document().markers[0].position, { 0.5, 1.0 });
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Premaknjena oznaka"));
}

// During a drag the document on show moves, but revision and undo history stand still until
// endDrag() turns the whole movement into one commit.
TEST_F(EditControllerDragTest, UpdatesRecomputeFromTheOriginWithoutHistory)
{
    ASSERT_TRUE(
        controller.beginDrag({ kMarkerSelection, std::nullopt, std::nullopt }, { 0.7, 0.7 }));
    EXPECT_EQ(controller.selection(), kMarkerSelection);
    EXPECT_TRUE(controller.hasPendingDraft());
    // The anchor is the pointer position at the start and the origin is the document at that time.
    // Each update applies the offset from the anchor to the origin.
    EXPECT_EQ(controller.dragAnchor(), (NormalizedPoint{ 0.7, 0.7 }));
    EXPECT_EQ(controller.dragOrigin(), sampleDocument());
    controller.updateDrag({ 0.0, 0.7 }); // clamped against the left edge
    controller.updateDrag({ 0.6, 0.7 });
    // The offset from the anchor is 0.6 - 0.7 = -0.1, applied to the original x of 0.7. The
    // earlier stay at the left edge leaves no mark on the result.
    expectNear(controller.document().markers[0].position, { 0.6, 0.7 });
    EXPECT_EQ(controller.document().revision, 0);
    EXPECT_FALSE(controller.canUndo());

    controller.endDrag();
    EXPECT_FALSE(controller.isDragging());
    EXPECT_EQ(controller.document().revision, 1);
    controller.undo();
    EXPECT_EQ(controller.document().markers, sampleDocument().markers);
}

TEST_F(EditControllerDragTest, DragEndingWhereItStartedCommitsNothing)
{
    ASSERT_TRUE(controller.beginDrag({ kTextSelection, std::nullopt, std::nullopt }, { 0.3, 0.6 }));
    controller.updateDrag({ 0.5, 0.5 });
    // Back at the starting point the offset is zero, so the document equals the drag's origin
    // again and there is nothing to commit.
    controller.updateDrag({ 0.3, 0.6 });
    ChangeCounter counter(controller);
    controller.endDrag();
    // Listeners are still told once, because the drag itself has ended even though no revision,
    // undo step or change entry comes of it.
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(controller.document().revision, 0);
    EXPECT_FALSE(controller.canUndo());
    EXPECT_TRUE(controller.changes().isEmpty());
}

TEST_F(EditControllerDragTest, CancelRestoresTheDocumentFromBeforeTheDrag)
{
    ASSERT_TRUE(controller.beginDrag({ kAreaSelection, std::nullopt, 0 }, { 0.2, 0.7 }));
    controller.updateDrag({ 0.9, 0.1 });
    controller.cancelDrag();
    EXPECT_EQ(controller.document(), sampleDocument());
    EXPECT_FALSE(controller.isDragging());
    EXPECT_FALSE(controller.canUndo());

    // With no drag running, update, end and cancel do nothing and notify nobody, so late pointer
    // events after a cancel cannot move the element again.
    ChangeCounter counter(controller);
    controller.updateDrag({ 0.5, 0.5 });
    controller.endDrag();
    controller.cancelDrag();
    EXPECT_EQ(counter.count(), 0) << "no drag, nothing to do";
}

// Dragging is stricter than the inspector: a line's own lock is enough to refuse it, as are a
// locked or hidden layer, a hidden flag and an index beyond the list. A refusal starts no drag and
// sends no notification, so the cases can share one controller.
TEST_F(EditControllerDragTest, DragsAreRefusedOnLockedOrHiddenElementsAndOutsideTheSelectTool)
{
    struct Case
    {
        const char *name;
        SketchSelection selection;
    };
    const Case cases[] = {
        { "locked line", { SketchElementKind::line, kLockedLine } },
        { "line on a locked layer", { SketchElementKind::line, kLineOnLockedLayer } },
        { "line with its flag hidden", { SketchElementKind::line, kHiddenFlagLine } },
        { "line on a hidden layer", { SketchElementKind::line, kLineOnHiddenLayer } },
        { "index out of range", { SketchElementKind::marker, 3 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChangeCounter counter(controller);
        EXPECT_FALSE(
            controller.beginDrag({ c.selection, std::nullopt, std::nullopt }, { 0.3, 0.4 }));
        EXPECT_FALSE(controller.isDragging());
        EXPECT_EQ(counter.count(), 0);
    }

    // The marker can be dragged under the select tool, so here the tool alone is the reason for
    // the refusal.
    controller.setTool(ViewerEditorTool::pan);
    EXPECT_FALSE(
        controller.beginDrag({ kMarkerSelection, std::nullopt, std::nullopt }, { 0.7, 0.7 }));
}

// Leaving the select tool ends the drag without a commit. The note stays at its new place, yet
// there is no undo step for the move.
TEST_F(EditControllerDragTest, ToolChangeForgetsTheDragButKeepsTheMovedDocument)
{
    ASSERT_TRUE(controller.beginDrag({ kTextSelection, std::nullopt, std::nullopt }, { 0.3, 0.6 }));
    controller.updateDrag({ 0.4, 0.6 });
    controller.setTool(ViewerEditorTool::pan);
    EXPECT_FALSE(controller.isDragging());
    expectNear(controller.document().textNotes[0].position, { 0.4, 0.6 });
    EXPECT_FALSE(controller.canUndo());
}

// The inspector has to reach a locked line, since the lock that blocks dragging is lifted there.
// The same drag is refused before the update and accepted after it.
TEST_F(EditControllerDragTest, LockedLineCanBeUnlockedInTheInspectorAndThenDragged)
{
    const SketchSelection locked{ SketchElementKind::line, kLockedLine };
    EXPECT_FALSE(controller.beginDrag({ locked, std::nullopt, std::nullopt }, { 0.3, 0.4 }));
    controller.select(locked);
    ASSERT_TRUE(controller.updateSelectedLine({ .isLocked = false }));
    EXPECT_TRUE(controller.beginDrag({ locked, std::nullopt, std::nullopt }, { 0.3, 0.4 }));
}

TEST_F(EditControllerDragTest, DragWhoseSelectionWasClearedIsAMovedElement)
{
    ASSERT_TRUE(
        controller.beginDrag({ kMarkerSelection, std::nullopt, std::nullopt }, { 0.7, 0.7 }));
    controller.updateDrag({ 0.6, 0.6 });
    controller.select(std::nullopt);
    // The change label follows the selection at the moment the drag ends. With none left it falls
    // back to a general wording, but the move is still committed.
    controller.endDrag();
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Premaknjen element"));
    expectNear(controller.document().markers[0].position, { 0.6, 0.6 });
}

namespace {

// The sample document with its plain line made an orthogonal line without anchors.
MeasurementDocument withUnanchoredOrthogonalLine(NormalizedPoint start, NormalizedPoint end)
{
    MeasurementDocument document = sampleDocument();
    MeasurementLine &line = document.lines[kPlainLine];
    line.start = start;
    line.end = end;
    line.isOrthogonalKorvane = true;
    // Both ends get a node id so that the test can see which one a drag removes.
    line.startNodeId = QStringLiteral("node-start");
    line.endNodeId = QStringLiteral("node-end");
    return document;
}

} // namespace

// Without anchors there is nothing to take up the sideways part of the movement, so it is dropped.
// A horizontal line keeps its y and a vertical one its x: the vertical end released at (0.8, 0.9)
// rests at (0.3, 0.9). The coordinate along the axis is still clamped, so 1.4 becomes 1.0.
TEST(EditControllerOrthogonalDragTest, UnanchoredOrthogonalLineEndSlidesAlongItsAxis)
{
    struct Case
    {
        const char *name;
        NormalizedPoint start;
        NormalizedPoint end;
        bool startHandle;
        NormalizedPoint to; // where the pointer lets go, off the line's axis
        NormalizedPoint moved; // where the dragged end comes to rest
    };
    const Case cases[] = {
        { "end of a horizontal line", { 0.1, 0.2 }, { 0.5, 0.2 }, false, { 0.7, 0.6 },
            { 0.7, 0.2 } },
        { "start of a horizontal line", { 0.1, 0.2 }, { 0.5, 0.2 }, true, { 0.05, 0.9 },
            { 0.05, 0.2 } },
        { "end of a vertical line", { 0.3, 0.1 }, { 0.3, 0.6 }, false, { 0.8, 0.9 }, { 0.3, 0.9 } },
        { "end pulled past the photo", { 0.1, 0.2 }, { 0.5, 0.2 }, false, { 1.4, -0.3 },
            { 1.0, 0.2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MeasurementDocument before = withUnanchoredOrthogonalLine(c.start, c.end);
        ViewerEditController controller(before, kPhotoSha256, 4000, 3000);
        controller.setTool(ViewerEditorTool::select);
        // The drag starts exactly on the handle, so the offset takes the dragged end to the
        // release point before the axis rule applies.
        const NormalizedPoint from = c.startHandle ? c.start : c.end;
        ASSERT_TRUE(
            controller.beginDrag({ kPlainLineSelection, c.startHandle, std::nullopt }, from));
        controller.updateDrag({ (from.x + c.to.x) / 2, (from.y + c.to.y) / 2 });
        controller.updateDrag(c.to);
        // endDrag() throws a FormatException when the result is not a valid document, so this
        // shows that the axis rule yields one that can be committed.
        ASSERT_NO_THROW(controller.endDrag());

        EXPECT_NO_THROW(controller.document().validate());
        EXPECT_EQ(controller.undoCount(), 1);
        const MeasurementLine &line = controller.document().lines[kPlainLine];
        EXPECT_TRUE(line.isOrthogonalKorvane);
        EXPECT_FALSE(line.isAnchored());
        expectNear(c.startHandle ? line.start : line.end, c.moved);
        // The end that was not dragged must be untouched, hence an exact comparison.
        EXPECT_EQ(c.startHandle ? line.end : line.start, c.startHandle ? c.end : c.start);
        // The moved end leaves its node; the other keeps it.
        EXPECT_EQ(line.startNodeId.has_value(), !c.startHandle);
        EXPECT_EQ(line.endNodeId.has_value(), c.startHandle);
    }
}

// No rule places a point that is no number inside the photo: such a drag has no valid result.
TEST_F(EditControllerDragTest, AFailedDragEndRestoresTheDocumentFromBeforeTheDrag)
{
    // NaN compares false with every bound, so clamping to the range from 0 to 1 cannot be relied
    // on to catch it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        ViewerEditDragTarget target;
        NormalizedPoint from;
    };
    const Case cases[] = {
        { "line end", { kPlainLineSelection, false, std::nullopt }, { 0.5, 0.2 } },
        { "area vertex", { kAreaSelection, std::nullopt, 0 }, { 0.2, 0.7 } },
        { "marker", { kMarkerSelection, std::nullopt, std::nullopt }, { 0.7, 0.7 } },
    };
    // The cases share one controller on purpose: the next drag can only start from the sample if
    // the failed one before it was fully taken back.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(controller.beginDrag(c.target, c.from));
        // A valid move comes first, so the document differs from the sample even before the bad
        // point arrives, and restoring it means more than skipping the last update.
        controller.updateDrag({ 0.45, 0.45 });
        controller.updateDrag({ nan, 0.3 });
        ChangeCounter counter(controller);
        try {
            // The exception reaches the caller, but by then the drag has been closed and the old
            // document put back, so no cancelDrag() is needed.
            controller.endDrag();
            ADD_FAILURE() << "the drag's end committed a point that is no number";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(),
                QStringLiteral("Normalized coordinates must be finite values between 0 and 1."));
        }
        EXPECT_EQ(controller.document(), sampleDocument());
        EXPECT_FALSE(controller.isDragging());
        EXPECT_FALSE(controller.canUndo());
        EXPECT_TRUE(controller.changes().isEmpty());
        EXPECT_EQ(counter.count(), 1) << "listeners see the document go back";
    }
    // The session goes on as before.
    drag({ kTextSelection, std::nullopt, std::nullopt }, { 0.3, 0.6 }, { 0.35, 0.9 });
    // One step and revision 1 come from this last drag alone; the three failed ones added nothing.
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(controller.document().revision, 1);
}

// Differs from ending the drag in that nothing is thrown, and from a tool change during a valid
// drag in that the moved document is not kept: with no valid result, the one from before the drag
// takes its place.
TEST_F(EditControllerDragTest, ToolChangeDuringADragWithNoValidResultGoesBackToBeforeIt)
{
    ASSERT_TRUE(controller.beginDrag({ kTextSelection, std::nullopt, std::nullopt }, { 0.3, 0.6 }));
    controller.updateDrag({ std::numeric_limits<double>::quiet_NaN(), 0.6 });
    controller.setTool(ViewerEditorTool::pan);
    EXPECT_FALSE(controller.isDragging());
    EXPECT_EQ(controller.document(), sampleDocument());
}

TEST_F(EditControllerDragTest, ACommitDuringADragEndsItAndKeepsTheDocumentFromBeforeIt)
{
    ASSERT_TRUE(controller.beginDrag({ kTextSelection, std::nullopt, std::nullopt }, { 0.3, 0.6 }));
    controller.updateDrag({ 0.5, 0.5 });
    // beginDrag() has selected the note, so it can be removed without a select() call. The commit
    // starts from the drag's origin, which is why the half-finished move enters neither the
    // revision count nor the undo step.
    ASSERT_TRUE(controller.removeSelected());
    EXPECT_FALSE(controller.isDragging());
    EXPECT_TRUE(controller.document().textNotes.empty());
    EXPECT_EQ(controller.document().revision, 1);

    controller.undo();
    EXPECT_EQ(controller.document().textNotes, sampleDocument().textNotes)
        << "the history holds the document from before the drag, not the live one";
}

// Starting a second drag while one is running takes the first movement back before the new origin
// is stored. Otherwise the marker at (0.5, 0.5) would slip into the note's commit, and cancelling
// would not bring it back.
TEST_F(EditControllerDragTest, ANewDragGivesUpTheMovementOfARunningOne)
{
    ASSERT_TRUE(
        controller.beginDrag({ kMarkerSelection, std::nullopt, std::nullopt }, { 0.7, 0.7 }));
    controller.updateDrag({ 0.5, 0.5 });
    ASSERT_TRUE(controller.beginDrag({ kTextSelection, std::nullopt, std::nullopt }, { 0.3, 0.6 }));
    EXPECT_EQ(controller.dragOrigin(), sampleDocument());
    EXPECT_EQ(controller.document().markers, sampleDocument().markers);
}
