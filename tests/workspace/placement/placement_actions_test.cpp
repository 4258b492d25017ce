/*
 * Runs the placement actions against the fake page and checks what reaches the editor's document,
 * the view state and the status line. Markers and texts go from a scripted dialog answer through
 * the action into the active editor, and settle() is called before the result is read. Line clicks
 * change the view at once, so those tests check right after the call. A test must script its
 * dialog answer before it calls the action, because the answer is taken when the dialog is asked.
 */
#include "workspace/placement/placement_fixture.h"

#include "editing/edit_controller.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

MeasurementLine measuredLine(const QString &id)
{
    MeasurementLine line;
    line.id = id;
    line.layerId = defaultSketchLayerId();
    line.end = { 1, 1 };
    line.valueMm = 1500;
    line.displayUnit = MeasurementUnit::millimeter;
    line.source = MeasurementSource::manual;
    return line;
}

// A photo with two measured lines, shown in edit mode with its editor active.
struct EditingFixture : PlacementFixture
{
    ViewerCapture photo = captureOf(u"photo"_s);

    EditingFixture()
    {
        // The lines must be in place before open(), show() and ensureEditorFor(), since these are
        // given the capture as it is at that moment.
        photo.capture.document.lines = { measuredLine(u"a"_s), measuredLine(u"b"_s) };
        open({ photo });
        show(photo);
        workspace->selection().ensureEditorFor(photo);
        page->viewState.editMode = true;
    }

    // Valid only while an editor is active, which the constructor arranges; the assertion stops a
    // debug build before a null pointer is dereferenced.
    ViewerEditController &editor()
    {
        ViewerEditController *active = workspace->selection().activeEditor();
        Q_ASSERT(active);
        return *active;
    }
};

struct MarkerCase
{
    const char *name;
    std::optional<MarkerPlacement> answer;
    std::size_t markers;
};

// The dialog is logged in each row, including the ones that add nothing, so a blank note is turned
// down after the dialog has answered and not before it opens. The note row has a label but only
// spaces as its note, and ends with 0 markers.
TEST(SketchPlacement, AMarkerIsAddedOnlyForAnAcceptedDialogThatTheEditorTakes)
{
    const QList<MarkerCase> cases = {
        { "a pin",
            MarkerPlacement{ u"Vtičnica"_s, u""_s, SketchMarkerKind::detail,
                SketchMarkerSymbol::electricalOutlet },
            1 },
        { "a note symbol without a note",
            MarkerPlacement{
                u"Opomba"_s, u"  "_s, SketchMarkerKind::point, SketchMarkerSymbol::note },
            0 },
        { "cancelled", std::nullopt, 0 },
    };
    for (const MarkerCase &c : cases) {
        SCOPED_TRACE(c.name);
        EditingFixture f;
        f.dialogs->marker = c.answer;
        f.actions->placeMarker({ 0.25, 0.5 });
        settle();
        EXPECT_EQ(f.dialogs->log, QStringList{ u"marker"_s });
        // This has to be an ASSERT: with a wrong count the test must stop before front() is called
        // on a list that may be empty.
        ASSERT_EQ(f.editor().document().markers.size(), c.markers);
        if (c.markers) {
            const SketchMarker &marker = f.editor().document().markers.front();
            EXPECT_EQ(marker.label, u"Vtičnica"_s);
            EXPECT_EQ(marker.symbol, SketchMarkerSymbol::electricalOutlet);
            EXPECT_EQ(marker.kind, SketchMarkerKind::detail);
        }
    }
}

// The stored text is trimmed: "  Stena  " becomes "Stena". Three spaces trim to nothing and add no
// note, the same result as a cancelled dialog.
TEST(SketchPlacement, ATextNoteIsAddedOnlyWhenItsTextIsNotBlank)
{
    const QList<std::pair<std::optional<QString>, std::size_t>> cases = { { u"  Stena  "_s, 1 },
        { u"   "_s, 0 }, { std::nullopt, 0 } };
    for (const auto &[answer, notes] : cases) {
        SCOPED_TRACE(answer.value_or(u"(cancelled)"_s).toStdString());
        EditingFixture f;
        f.dialogs->text = answer;
        f.actions->placeText({ 0.5, 0.5 });
        settle();
        ASSERT_EQ(f.editor().document().textNotes.size(), notes);
        if (notes) {
            EXPECT_EQ(f.editor().document().textNotes.front().text, u"Stena"_s);
        }
    }
}

TEST(SketchPlacement, NoDialogOpensWhenTheEditGateRefuses)
{
    EditingFixture f;
    // open() signed the page in, and edit mode and the editor stay as they were, so the missing
    // account is the only thing that can close the gate here.
    f.page->account.reset(); // signed out
    // Taken before the calls, so the later comparison proves that the refusal wrote a new status
    // and that the error isn't left over from setup.
    const quint64 generation = f.page->statusObject.generation();
    f.actions->placeMarker({ 0.5, 0.5 });
    f.actions->placeText({ 0.5, 0.5 });
    settle();
    EXPECT_TRUE(f.dialogs->log.isEmpty());
    EXPECT_TRUE(f.page->statusObject.isError()); // the gate says why
    EXPECT_GT(f.page->statusObject.generation(), generation);
}

TEST(SketchPlacement, ALineClickChangesTheViewAndStatusInOneStep)
{
    EditingFixture f;
    // Selecting a line is not an edit, so it has to work with edit mode off.
    f.page->viewState.editMode = false;
    const quint64 generation = f.page->statusObject.generation();
    const int rebuilds = f.page->rebuilds;
    f.actions->selectMeasurementLine(1, false);
    EXPECT_EQ(f.page->viewState.selectedLineIndexes, QSet<int>{ 1 });
    EXPECT_EQ(f.page->viewState.selection, (SketchSelection{ SketchElementKind::line, 1 }));
    EXPECT_EQ(f.page->statusObject.text(),
        u"Izbrana meritev: "_s + measuredLine(u"b"_s).formattedValue() + u"."_s);
    EXPECT_FALSE(f.page->statusObject.isError());
    // Exactly one more status and one more rebuild: a second write would give generation + 2, and
    // the view could then be shown half changed between the two.
    EXPECT_EQ(f.page->statusObject.generation(), generation + 1);
    EXPECT_EQ(f.page->rebuilds, rebuilds + 1);
    EXPECT_TRUE(f.page->livenessObject.hasFrameActions()); // the line is brought into view

    // Emptying the set by extending leaves the status as it was.
    f.actions->selectMeasurementLine(1, true);
    EXPECT_TRUE(f.page->viewState.selectedLineIndexes.isEmpty());
    EXPECT_FALSE(f.page->viewState.selection);
    EXPECT_EQ(f.page->statusObject.generation(), generation + 1);
}

TEST(SketchPlacement, LineClicksWithoutAShownCaptureDoNothing)
{
    PlacementFixture f;
    // Index 2 is a mark to look for afterwards. With a capture shown, a miss without extend would
    // clear the set, so its survival shows that the action stopped early.
    f.page->viewState.selectedLineIndexes = { 2 };
    f.actions->selectMeasurementLine(std::nullopt, false);
    EXPECT_EQ(f.page->viewState.selectedLineIndexes, QSet<int>{ 2 });
}

} // namespace
} // namespace korvane
