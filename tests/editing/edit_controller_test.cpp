// Construction, selection, tools, drafts and the elements the tools add.

#include "editing/edit_controller.h"

#include "base/failure.h"
#include "editing/edit_controller_fixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Passes a tool change once so that the drafting tests start in their tool.
void useTool(ViewerEditController &controller, ViewerEditorTool tool)
{
    controller.setTool(tool);
    // A failed ASSERT returns from this helper alone, so the calling test would go on in the wrong
    // tool with the failure recorded.
    ASSERT_EQ(controller.tool(), tool);
}

} // namespace

// The given document becomes the baseline for both saving and publishing, so a fresh session has
// nothing to save, publish or undo.
TEST(EditControllerTest, ConstructionTakesTheDocumentAsSavedAndPublished)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    EXPECT_EQ(controller.document(), sampleDocument());
    EXPECT_EQ(controller.savedDocument(), sampleDocument());
    EXPECT_EQ(controller.cloudDocument(), sampleDocument());
    EXPECT_EQ(
        controller.savedSignature(), ViewerEditController::contentSignature(sampleDocument()));
    EXPECT_EQ(controller.savedPhotoSha256(), kPhotoSha256);
    EXPECT_EQ(controller.cloudPhotoSha256(), kPhotoSha256);
    EXPECT_EQ(controller.tool(), ViewerEditorTool::pan);
    EXPECT_FALSE(controller.selection());
    EXPECT_FALSE(controller.hasPendingDraft());
    EXPECT_FALSE(controller.canUndo());
    EXPECT_TRUE(controller.changes().isEmpty());
    EXPECT_FALSE(controller.isDirty());
    EXPECT_FALSE(controller.hasUnpublishedChanges());

    // The last argument marks a capture that was never published: it has unpublished changes from
    // the start, although it equals its saved state and is not dirty.
    ViewerEditController newCapture(emptyDocument(), kPhotoSha256, 4000, 3000, true);
    EXPECT_TRUE(newCapture.hasUnpublishedChanges());
    EXPECT_FALSE(newCapture.isDirty());
}

TEST(EditControllerTest, ConstructionRejectsAnInvalidDocument)
{
    MeasurementDocument document = sampleDocument();
    // The active layer must be one of the document's layers. The constructor validates this and
    // throws, so no controller with a dangling active layer comes into being.
    document.activeLayerId = QStringLiteral("layer-missing");
    try {
        ViewerEditController controller(document, kPhotoSha256, 4000, 3000);
        FAIL() << "an invalid document was accepted";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The active sketch layer is unknown."));
    }
}

TEST(EditControllerTest, SelectAcceptsOnlyValidVisibleElements)
{
    struct Case
    {
        const char *name;
        SketchSelection selection;
        bool accepted;
    };
    // Locks do not prevent selection, but being hidden does, whether through the line's own flag
    // or through its layer. Indexes outside the list, negative ones included, are refused too.
    const Case cases[] = {
        { "plain line", { SketchElementKind::line, kPlainLine }, true },
        { "locked line", { SketchElementKind::line, kLockedLine }, true },
        { "line on a locked layer", { SketchElementKind::line, kLineOnLockedLayer }, true },
        { "line with its flag hidden", { SketchElementKind::line, kHiddenFlagLine }, false },
        { "line on a hidden layer", { SketchElementKind::line, kLineOnHiddenLayer }, false },
        { "index past the lines", { SketchElementKind::line, 6 }, false },
        { "negative index", { SketchElementKind::area, -1 }, false },
        { "area", { SketchElementKind::area, 0 }, true },
        { "text note", { SketchElementKind::text, 0 }, true },
        { "marker", { SketchElementKind::marker, 0 }, true },
        { "index past the markers", { SketchElementKind::marker, 1 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        // Something is selected beforehand so that a refused call can be seen to keep the old
        // selection instead of clearing it.
        const SketchSelection previous{ SketchElementKind::text, 0 };
        controller.select(previous);
        ChangeCounter counter(controller);
        controller.select(c.selection);
        EXPECT_EQ(*controller.selection(), c.accepted ? c.selection : previous);
        // The text note case is accepted but equals the previous selection, so it gives no
        // notification.
        EXPECT_EQ(counter.count(), c.accepted && c.selection != previous ? 1 : 0);
    }
}

TEST(EditControllerTest, SelectingTheSameElementOrNothingTwiceDoesNotNotify)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ChangeCounter counter(controller);
    // Nothing is selected yet, so this call is silent. Of the two area calls that follow, the
    // first notifies and the repeat does not, which makes one.
    controller.select(std::nullopt);
    controller.select(SketchSelection{ SketchElementKind::area, 0 });
    controller.select(SketchSelection{ SketchElementKind::area, 0 });
    EXPECT_EQ(counter.take(), 1);
    controller.select(std::nullopt);
    controller.select(std::nullopt);
    EXPECT_EQ(counter.take(), 1);
    EXPECT_FALSE(controller.selection());
}

TEST(EditControllerTest, ToolChangeClearsDraftsAndSelection)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    useTool(controller, ViewerEditorTool::area);
    // The draft and the selection exist at the same time, so the tool changes below can show what
    // happens to each.
    controller.addAreaPoint({ 0.1, 0.1 });
    controller.select(SketchSelection{ SketchElementKind::marker, 0 });

    // Re-choosing the active tool changes nothing.
    ChangeCounter counter(controller);
    controller.setTool(ViewerEditorTool::area);
    EXPECT_EQ(counter.count(), 0);

    // Leaving the area tool drops its points in any case, but the selection goes only when the new
    // tool is not the select tool.
    controller.setTool(ViewerEditorTool::select);
    EXPECT_TRUE(controller.draftAreaPoints().empty());
    EXPECT_TRUE(controller.selection()) << "the select tool keeps the selection";
    controller.setTool(ViewerEditorTool::line);
    EXPECT_FALSE(controller.selection());
    controller.beginLineDraft({ 0.2, 0.2 });
    controller.setTool(ViewerEditorTool::area);
    EXPECT_FALSE(controller.draftLineStart());
    EXPECT_FALSE(controller.draftLineEnd());
    // The four are the changes to select, line and area and the start of the line draft. A tool
    // change notifies once even when it also clears a draft or the selection.
    EXPECT_EQ(counter.count(), 4);
}

TEST(EditControllerTest, LineDraftCommitsOnlyLongEnoughLines)
{
    struct Case
    {
        const char *name;
        NormalizedPoint start;
        NormalizedPoint release;
        bool added;
    };
    // The third case moves 0.0025 and is kept, the second moves 0.0019 and is dropped, so the
    // minimum length lies between them. The last release point is clamped from (1.4, -0.2) to (1,
    // 0).
    const Case cases[] = {
        { "click without moving", { 0.3, 0.3 }, { 0.3, 0.3 }, false },
        { "just too short", { 0.3, 0.3 }, { 0.3019, 0.3 }, false },
        { "long enough", { 0.3, 0.3 }, { 0.3, 0.3025 }, true },
        { "dragged past the photo", { 0.5, 0.5 }, { 1.4, -0.2 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        useTool(controller, ViewerEditorTool::line);
        controller.beginLineDraft(c.start);
        controller.updateLineDraft(c.release);
        // The counter starts after the draft is made, so the one notification belongs to the
        // commit. A line that is too short also notifies, because the draft disappears.
        ChangeCounter counter(controller);
        EXPECT_EQ(controller.commitLineDraft(), c.added);
        EXPECT_EQ(counter.count(), 1);
        EXPECT_FALSE(controller.draftLineStart());
        EXPECT_FALSE(controller.draftLineEnd());
        // The line tool stays active after a commit, so several lines can be drawn in a row;
        // areas, texts and markers switch to the select tool.
        EXPECT_EQ(controller.tool(), ViewerEditorTool::line);
        if (!c.added) {
            EXPECT_EQ(controller.document(), sampleDocument());
            EXPECT_FALSE(controller.canUndo());
            continue;
        }
        ASSERT_EQ(controller.document().lines.size(), sampleDocument().lines.size() + 1);
        const MeasurementLine &line = controller.document().lines.back();
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^line-[0-9]+-[0-9]+$")).match(line.id).hasMatch())
            << line.id.toStdString();
        // Start and end are stored clamped to the photo, so a drag past the edge ends on it.
        EXPECT_EQ(line.start, c.start.clamped());
        EXPECT_EQ(line.end, c.release.clamped());
        EXPECT_FALSE(line.valueMm);
        EXPECT_EQ(line.color, SketchLineColor::amber);
        EXPECT_EQ(line.pattern, SketchLinePattern::solid);
        EXPECT_EQ(line.strokeWidth, 3);
        EXPECT_TRUE(line.useLayerColor);
        EXPECT_EQ(line.layerId, kDefaultLayerId);
        // The new line is appended, so its index is the number of lines before the commit.
        EXPECT_EQ(*controller.selection(),
            (SketchSelection{
                SketchElementKind::line, static_cast<int>(sampleDocument().lines.size()) }));
        EXPECT_EQ(controller.document().revision, 1);
        EXPECT_EQ(controller.changes().front().label, QStringLiteral("Dodana merilna črta"));
    }
}

// Drafts have two conditions: their tool must be active and the active layer must be visible and
// unlocked. addText() and addMarker() need the layer condition but work in the select tool as
// well.
TEST(EditControllerTest, DraftsNeedTheirToolAndAnEditableActiveLayer)
{
    MeasurementDocument locked = sampleDocument();
    locked.activeLayerId = kLockedLayerId;
    MeasurementDocument hidden = sampleDocument();
    hidden.activeLayerId = kHiddenLayerId;
    struct Case
    {
        const char *name;
        MeasurementDocument document;
        ViewerEditorTool tool;
        bool canAddElements;
    };
    // In the locked case the layer blocks the line draft, which would otherwise fit the tool; in
    // the hidden case it does the same for the area point.
    const Case cases[] = {
        { "drafts in the select tool", sampleDocument(), ViewerEditorTool::select, true },
        { "locked active layer", locked, ViewerEditorTool::line, false },
        { "hidden active layer", hidden, ViewerEditorTool::area, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEditController controller(c.document, kPhotoSha256, 4000, 3000);
        useTool(controller, c.tool);
        ChangeCounter counter(controller);
        controller.beginLineDraft({ 0.1, 0.1 });
        controller.updateLineDraft({ 0.6, 0.6 });
        controller.addAreaPoint({ 0.1, 0.1 });
        EXPECT_FALSE(controller.hasPendingDraft());
        // This is checked before addText() and addMarker(), which notify when they succeed. The
        // three ignored draft calls must not.
        EXPECT_EQ(counter.count(), 0);
        EXPECT_EQ(controller.canEditActiveLayer(), c.canAddElements);
        EXPECT_EQ(controller.addText({ 0.5, 0.5 }, QStringLiteral("Zapis")), c.canAddElements);
        EXPECT_EQ(controller.addMarker({ 0.5, 0.5 }, SketchMarkerKind::point, QString(), QString(),
                      SketchMarkerSymbol::pin),
            c.canAddElements);
    }
}

TEST(EditControllerTest, AreaDraftHoldsAtMostFiftyPointsAndCommitsFromThree)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    useTool(controller, ViewerEditorTool::area);
    controller.addAreaPoint({ 0.1, 0.1 });
    controller.addAreaPoint({ 0.2, 0.1 });
    // Unlike a line that is too short, an area with too few points keeps its draft, so more points
    // can be added.
    EXPECT_FALSE(controller.commitArea()) << "two points are no area";
    EXPECT_EQ(controller.draftAreaPoints().size(), 2u);

    // The loop makes 49 calls, for i = 2 to 50. With the two points above that is 51 attempts, of
    // which 50 are kept.
    for (int i = 2; i < 51; ++i) {
        controller.addAreaPoint({ 0.1 + i * 0.01, 0.1 + (i % 2) * 0.05 });
    }
    EXPECT_EQ(controller.draftAreaPoints().size(), 50u) << "the 51st point is ignored";
    controller.addAreaPoint({ 1.5, -1 });
    EXPECT_EQ(controller.draftAreaPoints().size(), 50u);

    // The points are copied before the commit, because the commit empties the draft.
    const std::vector<NormalizedPoint> drafted = controller.draftAreaPoints();
    EXPECT_TRUE(controller.commitArea());
    const SketchArea &area = controller.document().areas.back();
    EXPECT_EQ(area.points, drafted);
    EXPECT_EQ(area.label, QStringLiteral("Površina"));
    EXPECT_FALSE(area.scaleMmPerNormalizedUnit);
    EXPECT_TRUE(area.id.startsWith(QStringLiteral("area-")));
    EXPECT_EQ(controller.tool(), ViewerEditorTool::select);
    // The sample has one area, at index 0, so the new one is at 1.
    EXPECT_EQ(*controller.selection(), (SketchSelection{ SketchElementKind::area, 1 }));
    EXPECT_TRUE(controller.draftAreaPoints().empty());
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Dodana površina"));
}

TEST(EditControllerTest, CancelDraftDropsTheDraftOnly)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ChangeCounter counter(controller);
    // Without a draft there is nothing to clear, so the call is silent.
    controller.cancelDraft();
    EXPECT_EQ(counter.count(), 0) << "nothing to cancel";

    useTool(controller, ViewerEditorTool::area);
    controller.addAreaPoint({ 0.1, 0.1 });
    // The tool change and the new point have notified already; resetting the counter leaves the
    // cancel to be counted alone.
    counter.take();
    controller.cancelDraft();
    EXPECT_EQ(counter.count(), 1);
    EXPECT_TRUE(controller.draftAreaPoints().empty());
    // Cancelling drops the points but not the tool, so a new area can be started at once.
    EXPECT_EQ(controller.tool(), ViewerEditorTool::area);
    EXPECT_EQ(controller.document(), sampleDocument());
}

TEST(EditControllerTest, AddMarkerTrimsCutsAndRefusesWhatItMayNotAdd)
{
    struct Case
    {
        const char *name;
        QString label;
        QString note;
        SketchMarkerSymbol symbol;
        bool added;
        QString storedLabel;
        QString storedNote;
    };
    // A note symbol needs a note that is not blank after trimming, while the pin does without one.
    // A photo link is refused here outright. Overlong texts are cut and not refused: the label
    // from 60 to 50 characters, the note from 900 to 800.
    const Case cases[] = {
        { "pin without a note", QStringLiteral("  Vtičnica "), QString(), SketchMarkerSymbol::pin,
            true, QStringLiteral("Vtičnica"), QString() },
        { "note symbol with a note", QString(), QStringLiteral(" Preveri "),
            SketchMarkerSymbol::note, true, QString(), QStringLiteral("Preveri") },
        { "note symbol with blanks only", QStringLiteral("X"), QStringLiteral("   "),
            SketchMarkerSymbol::note, false, {}, {} },
        { "photo link", QStringLiteral("X"), QString(), SketchMarkerSymbol::photoLink, false, {},
            {} },
        { "long texts", QString(60, QLatin1Char('l')), QString(900, QLatin1Char('n')),
            SketchMarkerSymbol::valve, true, QString(50, QLatin1Char('l')),
            QString(800, QLatin1Char('n')) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        useTool(controller, ViewerEditorTool::marker);
        EXPECT_EQ(controller.addMarker(
                      { 1.2, 0.4 }, SketchMarkerKind::warning, c.label, c.note, c.symbol),
            c.added);
        if (!c.added) {
            EXPECT_EQ(controller.document(), sampleDocument());
            // After a refusal the marker tool stays active, whereas a successful call moves on to
            // the select tool with the new marker selected.
            EXPECT_EQ(controller.tool(), ViewerEditorTool::marker);
            continue;
        }
        const SketchMarker &marker = controller.document().markers.back();
        // The x value of 1.2 is clamped to 1; y is already within the photo and stays as given.
        EXPECT_EQ(marker.position, (NormalizedPoint{ 1, 0.4 }));
        EXPECT_EQ(marker.label, c.storedLabel);
        EXPECT_EQ(marker.note, c.storedNote);
        EXPECT_EQ(marker.kind, SketchMarkerKind::warning);
        EXPECT_EQ(marker.symbol, c.symbol);
        EXPECT_FALSE(marker.targetCaptureId);
        EXPECT_EQ(controller.tool(), ViewerEditorTool::select);
        EXPECT_EQ(*controller.selection(), (SketchSelection{ SketchElementKind::marker, 1 }));
        EXPECT_EQ(controller.changes().front().label, QStringLiteral("Dodana oznaka"));
    }
}

TEST(EditControllerTest, AddTextTrimsAndCutsToHundredTwentyUnits)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    useTool(controller, ViewerEditorTool::text);
    // The text is trimmed to nothing, so it is refused and no undo step is made.
    EXPECT_FALSE(controller.addText({ 0.5, 0.5 }, QStringLiteral(" \t ")));
    EXPECT_FALSE(controller.canUndo());

    // Trimming comes before cutting: the two blanks go first, then 130 letters are cut to 120. In
    // the other order the blanks would use up two places and leave 118 letters.
    EXPECT_TRUE(
        controller.addText({ 0.5, 0.5 }, QStringLiteral("  ") + QString(130, QLatin1Char('z'))));
    const SketchTextNote &note = controller.document().textNotes.back();
    EXPECT_EQ(note.text, QString(120, QLatin1Char('z')));
    EXPECT_EQ(note.layerId, kDefaultLayerId);
    EXPECT_EQ(controller.tool(), ViewerEditorTool::select);
    EXPECT_EQ(*controller.selection(), (SketchSelection{ SketchElementKind::text, 1 }));
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Dodan zapis"));
}

TEST(EditControllerTest, NewElementsGoOnTheActiveLayer)
{
    MeasurementDocument document = sampleDocument();
    // The layer is changed in the document before construction, so the edits below start with a
    // layer other than the default one active.
    document.activeLayerId = kSpareLayerId;
    ViewerEditController controller(document, kPhotoSha256, 4000, 3000);
    useTool(controller, ViewerEditorTool::line);
    controller.beginLineDraft({ 0.1, 0.1 });
    controller.updateLineDraft({ 0.2, 0.2 });
    ASSERT_TRUE(controller.commitLineDraft());
    // The line tool is still active here, which does not hinder adding a text.
    ASSERT_TRUE(controller.addText({ 0.5, 0.5 }, QStringLiteral("Zapis")));
    EXPECT_EQ(controller.document().lines.back().layerId, kSpareLayerId);
    EXPECT_EQ(controller.document().textNotes.back().layerId, kSpareLayerId);
}

TEST(EditControllerTest, CanvasSubscriptionEndsWithItsReceiver)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    // The test works through the canvas interface, so it covers what a canvas can reach without
    // knowing the controller class.
    CanvasEditSession &session = controller;
    // The counter is declared outside the receiver's scope because the callback holds a reference
    // to it.
    int calls = 0;
    {
        QObject receiver;
        // The receiver bounds the life of the subscription. It is destroyed at the end of this
        // block, and no explicit unsubscribe is needed.
        session.subscribe(&receiver, [&calls] { ++calls; });
        session.select(SketchSelection{ SketchElementKind::marker, 0 });
        EXPECT_EQ(calls, 1);
    }
    // Clearing an existing selection is a real change that would notify a live subscriber, so a
    // count that stays at 1 shows that the callback is gone.
    session.select(std::nullopt);
    EXPECT_EQ(calls, 1);
}
