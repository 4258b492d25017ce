/*
 * Drives PerspectiveEditorState without any widget. A test calls the state as the dialog would,
 * answers the recorded fake call by hand, and reads the outcome from fields() or from the finished
 * signal. The order is fixed for work that waits on a service: start it, check the waiting flag or
 * the recorded call, answer it, run settleEvents(), then check again. Table tests build a new
 * Dialog for each case, so nothing carries over between cases. Messages are compared as whole
 * texts, so a change of wording has to be made here too.
 */
#include "editing/perspective_editor/perspective_editor_fixtures.h"
#include "editing/perspective_editor/perspective_editor_state.h"

#include "base/failure.h"

#include <gtest/gtest.h>

namespace korvane::testing {

namespace {

const QString kWide = QStringLiteral("line-wide");
const QString kSteep = QStringLiteral("line-steep");

// Runs 0.6 across and only 0.02 down, which on the recorded 4000 by 3000 pixels is 2400 by 60, so
// its axis is clearly horizontal.
MeasurementLine wideLine()
{
    return perspectiveLine(kWide, { 0.2, 0.5 }, { 0.8, 0.52 });
}

// The opposite of wideLine(): 0.02 across and 0.6 down, or 80 by 1800 recorded pixels, so its axis
// is clearly vertical.
MeasurementLine steepLine()
{
    return perspectiveLine(kSteep, { 0.4, 0.2 }, { 0.42, 0.8 });
}

struct Dialog
{
    explicit Dialog(MeasurementDocument document, std::optional<QString> selected = std::nullopt)
        : state(perspectiveInputs(std::move(document), std::move(selected)), fakes.services(), {})
    {
    }
    // Must stay declared before `state`: members are built in the order of declaration, and the
    // initializer of `state` calls fakes.services().
    FakeServices fakes;
    PerspectiveEditorState state;
    const PerspectiveEditorFields &fields() const { return state.fields(); }
};

// The corners have to differ from those a new dialog opens with, because adoptsOnlyHighSuggestions
// recognizes an adopted suggestion by the changed corners.
PhotoPerspectiveSuggestion suggestion(PhotoPerspectiveConfidence confidence)
{
    PhotoPerspectiveSuggestion result;
    result.correction = PhotoPerspectiveCorrection{ { 0.1, 0.1 }, { 0.9, 0.12 }, { 0.88, 0.9 },
        { 0.12, 0.88 }, {} };
    result.confidence = confidence;
    return result;
}

} // namespace

TEST(PerspectiveEditorState, opensWithTheActionAndAxisTheLinesGive)
{
    // Each of these two lines fails for one reason only, hidden or locked, so the second case
    // below covers both reasons at once.
    MeasurementLine hidden = wideLine();
    hidden.isVisible = false;
    MeasurementLine locked = steepLine();
    locked.isLocked = true;
    struct Case
    {
        const char *name;
        std::vector<MeasurementLine> lines;
        std::optional<QString> selected;
        ViewerPerspectiveAction action;
        PhotoEdgeAxis axis;
        PhotoEdgeGuide guide;
    };
    // The guide expected when no line supplies one: level, at 0.8 of the height. The last case
    // expects it too. The unlocked wide line there still makes aligning the action, but it does
    // not lend its ends to the guide in place of the selected locked line.
    const PhotoEdgeGuide defaultWide{ PhotoEdgeAxis::horizontal, { 0.2, 0.8 }, { 0.8, 0.8 } };
    const Case cases[] = {
        { "no lines", {}, std::nullopt, ViewerPerspectiveAction::correctPhoto,
            PhotoEdgeAxis::horizontal, defaultWide },
        { "only lines that may not change", { hidden, locked }, std::nullopt,
            ViewerPerspectiveAction::correctPhoto, PhotoEdgeAxis::horizontal, defaultWide },
        { "an eligible wide line", { wideLine(), steepLine() }, std::nullopt,
            ViewerPerspectiveAction::alignKorvanes, PhotoEdgeAxis::horizontal,
            { PhotoEdgeAxis::horizontal, wideLine().start, wideLine().end } },
        { "a selected steep line", { wideLine(), steepLine() }, kSteep,
            ViewerPerspectiveAction::alignKorvanes, PhotoEdgeAxis::vertical,
            { PhotoEdgeAxis::vertical, steepLine().start, steepLine().end } },
        { "a selected line that may not change", { wideLine(), locked }, kSteep,
            ViewerPerspectiveAction::alignKorvanes, PhotoEdgeAxis::horizontal, defaultWide },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dialog dialog(documentWith(c.lines), c.selected);
        EXPECT_EQ(dialog.fields().action, c.action);
        EXPECT_EQ(dialog.fields().axis, c.axis);
        EXPECT_EQ(dialog.fields().guide, c.guide);
        EXPECT_TRUE(dialog.fields().manual);
        EXPECT_TRUE(dialog.fields().placingGuide);
        // The guide offered on opening is only a starting position. It does not count as a marked
        // guide until the user clicks one or an edge is found.
        EXPECT_TRUE(dialog.fields().guides.empty());
        EXPECT_TRUE(dialog.fakes.autoDetector->calls.empty()) << "no analysis runs on opening";
    }
}

TEST(PerspectiveEditorState, applyWithoutAFittingGuideExplainsWhy)
{
    // A line already level with the guide the user marks.
    const MeasurementLine level = perspectiveLine(kWide, { 0.2, 0.5 }, { 0.8, 0.5 });
    struct Case
    {
        const char *name;
        std::vector<NormalizedPoint> clicks;
        QString message;
    };
    const Case cases[] = {
        { "no guide", {},
            QStringLiteral("Označi rob z dvema klikoma ali izberi Samodejno ob bližnjem robu.") },
        { "a guide the lines follow", { { 0.1, 0.6 }, { 0.9, 0.6 } },
            QStringLiteral("Ciljne kote že sledijo tej smeri. Izberi drug rob ali drugo koto.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dialog dialog(documentWith({ level }));
        // Two clicks make one guide. The second case marks one from 0.6 to 0.6 in height, and the
        // line runs from 0.5 to 0.5, so both have no slope and there is nothing to turn. The first
        // case clicks nothing and has no guide at all.
        for (const NormalizedPoint &click : c.clicks) {
            dialog.state.placeGuidePoint(click);
        }
        bool finished = false;
        QObject::connect(
            &dialog.state, &PerspectiveEditorState::finished, [&] { finished = true; });
        dialog.state.apply();
        EXPECT_FALSE(finished);
        EXPECT_EQ(dialog.fields().statusMessage.value_or(QString()), c.message);
    }
}

TEST(PerspectiveEditorState, alignmentReturnsTheTurnedLinesWithoutAPicture)
{
    Dialog dialog(documentWith({ wideLine() }));
    dialog.state.placeGuidePoint({ 0.1, 0.6 });
    dialog.state.placeGuidePoint({ 0.9, 0.7 });
    std::optional<ViewerPerspectiveEditResult> result;
    QObject::connect(&dialog.state, &PerspectiveEditorState::finished,
        [&](const ViewerPerspectiveEditResult &r) { result = r; });
    // No settleEvents() follows, because aligning waits for no service: finished is emitted before
    // apply() returns.
    dialog.state.apply();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->action, ViewerPerspectiveAction::alignKorvanes);
    EXPECT_TRUE(result->pngBytes.isEmpty());
    // Without a new picture the result keeps the recorded size, not the 480 by 360 of the drawn
    // photo.
    EXPECT_EQ(result->width, 4000);
    EXPECT_EQ(result->height, 3000);
    // The state leaves its inputs as they were and puts the turned lines only in the result, so
    // the two can be compared after apply().
    EXPECT_NE(result->document.lines, dialog.state.inputs().document.lines);
    EXPECT_TRUE(dialog.fakes.renderer->calls.empty());
}

TEST(PerspectiveEditorState, adoptsOnlyHighSuggestions)
{
    struct Case
    {
        PhotoPerspectiveConfidence confidence;
        bool adopted;
        QString message;
    };
    const Case cases[] = {
        { PhotoPerspectiveConfidence::high, true,
            QStringLiteral("Predlog je pripravljen. Preveri vogale in predogled pred uporabo.") },
        { PhotoPerspectiveConfidence::medium, false,
            QStringLiteral("Samodejni predlog ni dovolj zanesljiv. Vogali ostanejo nespremenjeni; "
                           "označi robove izbrane površine ročno.") },
        { PhotoPerspectiveConfidence::low, false,
            QStringLiteral("Samodejni predlog ni dovolj zanesljiv. Vogali ostanejo nespremenjeni; "
                           "označi robove izbrane površine ročno.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.confidence));
        Dialog dialog(documentWith({}));
        // A copy, not a reference, so the check below compares with the corners as they were
        // before the analysis.
        const auto corners = dialog.fields().corners;
        // The document has no lines, so the action is correcting the photo and the request goes to
        // the auto detector. With a line to align, the same call asks the edge detector, as in
        // snappingTellsWhatItFound.
        dialog.state.runAuto();
        EXPECT_TRUE(dialog.fields().analyzing);
        EXPECT_FALSE(dialog.fields().manual);
        ASSERT_EQ(dialog.fakes.autoDetector->calls.size(), 1u);
        dialog.fakes.autoDetector->calls[0].succeed(suggestion(c.confidence));
        settleEvents();
        EXPECT_FALSE(dialog.fields().analyzing);
        EXPECT_EQ(dialog.fields().statusMessage.value_or(QString()), c.message);
        EXPECT_EQ(dialog.fields().suggestion.has_value(), c.adopted);
        EXPECT_EQ(dialog.fields().corners == corners, !c.adopted);
        // A high suggestion goes on to the preview, at most 1400 pixels long.
        EXPECT_EQ(dialog.fields().preparingPreview, c.adopted);
        // Comparing the whole vector checks the number of renders as well as their size: one after
        // an adopted suggestion, none after a rejected one.
        EXPECT_EQ(dialog.fakes.renderer->maximumSides,
            c.adopted ? std::vector<std::optional<int>>{ 1400 }
                      : std::vector<std::optional<int>>{});
        if (c.adopted) {
            dialog.fakes.renderer->calls[0].succeed(renderOf(140, 100));
            settleEvents();
            EXPECT_TRUE(dialog.fields().showingPreview);
            EXPECT_FALSE(dialog.fields().manual) << "the panel stays on Samodejno";
        }
    }
}

TEST(PerspectiveEditorState, dropsALateResultAfterResetOrClose)
{
    struct Case
    {
        const char *name;
        bool preview; // else the analysis
        bool close; // else reset
    };
    const Case cases[] = {
        { "reset during the analysis", false, false },
        { "close during the analysis", false, true },
        { "reset during the preview", true, false },
        { "close during the preview", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dialog dialog(documentWith({}));
        if (c.preview) {
            // Starts a render straight from the current corners; no suggestion is needed first.
            dialog.state.showPreview();
            ASSERT_TRUE(dialog.fields().preparingPreview);
        } else {
            dialog.state.runAuto();
            ASSERT_TRUE(dialog.fields().analyzing);
        }
        int changes = 0;
        if (c.close) {
            dialog.state.close();
        } else {
            dialog.state.reset();
            EXPECT_FALSE(dialog.fields().isBusy()) << "reset ends the busy state at once";
        }
        // The copy and the connection both come after reset() or close(), so the changes those
        // calls make themselves are not counted. A signal from here on could only come from the
        // late answer.
        const PerspectiveEditorFields before = dialog.fields();
        QObject::connect(&dialog.state, &PerspectiveEditorState::changed, [&] { ++changes; });
        if (c.preview) {
            dialog.fakes.renderer->calls[0].succeed(renderOf(140, 100));
        } else {
            // The confidence has to be high. A lower one would leave the corners alone even if the
            // state did handle the late answer, and the test would prove nothing.
            dialog.fakes.autoDetector->calls[0].succeed(
                suggestion(PhotoPerspectiveConfidence::high));
        }
        settleEvents();
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(dialog.fields().corners, before.corners);
        EXPECT_FALSE(dialog.fields().previewResult);
        EXPECT_FALSE(dialog.fields().suggestion);
    }
}

TEST(PerspectiveEditorState, aFailedFullRenderKeepsTheDialogAsItWas)
{
    // Prepares both a marked guide and a moved corner, so the checks at the end can show that a
    // failed render loses neither.
    Dialog dialog(documentWith({ wideLine() }));
    dialog.state.placeGuidePoint({ 0.1, 0.6 });
    dialog.state.placeGuidePoint({ 0.9, 0.62 });
    dialog.state.setAction(ViewerPerspectiveAction::correctPhoto);
    dialog.state.moveCorner(0, { 0.1, 0.1 });
    // Copied by value, since fields() returns a reference that would show the later state.
    const PerspectiveEditorFields before = dialog.fields();
    bool finished = false;
    QObject::connect(&dialog.state, &PerspectiveEditorState::finished, [&] { finished = true; });

    dialog.state.apply();
    EXPECT_TRUE(dialog.fields().applying);
    // No maximum side means a render at full size, unlike the preview with its 1400. The
    // comparison also fixes the number of renders at one.
    ASSERT_EQ(dialog.fakes.renderer->maximumSides, std::vector<std::optional<int>>{ std::nullopt });
    // The exception travels inside the outcome instead of being thrown. Its own text is not shown;
    // the user gets the fixed message checked below.
    dialog.fakes.renderer->calls[0].fail(
        std::make_exception_ptr(FormatException(QStringLiteral("decoder gave up"))));
    settleEvents();

    EXPECT_FALSE(finished);
    EXPECT_FALSE(dialog.fields().applying);
    EXPECT_EQ(dialog.fields().corners, before.corners);
    EXPECT_EQ(dialog.fields().guides, before.guides);
    EXPECT_EQ(dialog.fields().statusMessage.value_or(QString()),
        QStringLiteral("Fotografije ni mogoče obdelati v izvorni ločljivosti. Spremembe niso bile "
                       "uporabljene."));
}

TEST(PerspectiveEditorState, snappingTellsWhatItFound)
{
    struct Case
    {
        const char *name;
        std::optional<PhotoEdgeGuide> found;
        bool fails;
        QString message;
    };
    // Differs from the guide taken from wideLine(), so the found edge cannot be mistaken for the
    // hint that was sent.
    const PhotoEdgeGuide snapped{ PhotoEdgeAxis::horizontal, { 0.15, 0.55 }, { 0.85, 0.57 } };
    const Case cases[] = {
        { "an edge", snapped, false,
            QStringLiteral(
                "Bližnji rob je zaznan. Preveri modro referenco in predogled kot pred uporabo.") },
        { "no edge", std::nullopt, false,
            QStringLiteral(
                "Ob označeni črti ni dovolj jasnega roba. Klikni dve točki na robu stene ali "
                "odprtine; samodejna analiza nato preveri samo njegovo bližino.") },
        { "a failure", std::nullopt, true,
            QStringLiteral("Roba ni mogoče preveriti. Označi ga z dvema klikoma.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dialog dialog(documentWith({ wideLine() }));
        // The line can be aligned, so this asks the edge detector and passes the current guide as
        // the hint of where to look.
        dialog.state.runAuto();
        ASSERT_EQ(dialog.fakes.edgeDetector->hints.size(), 1u);
        EXPECT_EQ(dialog.fakes.edgeDetector->hints[0], dialog.fields().guide);
        if (c.fails) {
            dialog.fakes.edgeDetector->calls[0].fail(
                std::make_exception_ptr(FormatException(QStringLiteral("bad"))));
        } else {
            // An empty optional is still a successful answer and means that no edge was found. It
            // has a message of its own, apart from that of a failure.
            dialog.fakes.edgeDetector->calls[0].succeed(c.found);
        }
        settleEvents();
        EXPECT_EQ(dialog.fields().statusMessage.value_or(QString()), c.message);
        EXPECT_FALSE(dialog.fields().manual) << "the switch stays on Samodejno";
        // Only a found edge becomes a guide and ends the placing. In the other two cases placing
        // stays on, so the user can go on to mark the edge with two clicks.
        EXPECT_EQ(dialog.fields().guides.size(), c.found ? 1u : 0u);
        EXPECT_EQ(dialog.fields().placingGuide, !c.found);
    }
}

} // namespace korvane::testing
