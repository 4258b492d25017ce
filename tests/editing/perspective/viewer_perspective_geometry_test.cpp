/*
 * Checks how corners and edges marked on a photo reshape a measurement document. A geometry built
 * from four corners maps points between the photo and the plane those corners span.
 * correctDocument uses it to rewrite a document in plane coordinates, while alignKorvanes makes
 * lines level or upright on the plane but keeps them in photo coordinates. alignToEdgeGuides is
 * static, needs no corners and turns lines to guides drawn on the photo. The operations return a
 * new document, so the tests compare result with input, and failures are told apart by their exact
 * message text through failureOf.
 */
#include "editing/perspective/viewer_perspective_geometry.h"

#include "base/failure.h"
#include "editing/perspective/perspective_fixtures.h"
#include "model/measurement_document.h"
#include "model/photo_perspective_correction.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

// Expected from correctDocument when a mapped point falls outside the plane by more than the
// rounding slack. The text is compared whole, so a change of wording has to be made in both
// places.
const QString kCutOff = QStringLiteral("Izbrani vogali bi odrezali obstoječe oznake. Razširi "
                                       "izbrano ravnino, da bodo vse oznake znotraj nje.");
// Expected from alignToEdgeGuides when turning a line would put one of its ends outside the range
// 0 to 1.
const QString kLeavesPhoto = QStringLiteral("Ta smer bi premaknila del kote iz fotografije. Izberi "
                                            "bližji rob ali prilagodi samo izbrano koto.");

// Takes the corners clockwise from the top left as seen on the photo, where y grows downwards.
// Nothing is checked here, which lets a test hand flattened or out-of-range corners to the
// ViewerPerspectiveGeometry constructor and watch it fail.
PhotoPerspectiveCorrection correctionOf(NormalizedPoint topLeft, NormalizedPoint topRight,
    NormalizedPoint bottomRight, NormalizedPoint bottomLeft)
{
    PhotoPerspectiveCorrection correction;
    correction.topLeft = topLeft;
    correction.topRight = topRight;
    correction.bottomRight = bottomRight;
    correction.bottomLeft = bottomLeft;
    return correction;
}

// These corners are those of the plane itself, so the mapping is the identity. Whatever a
// correction changes with them cannot be put down to moved coordinates.
const PhotoPerspectiveCorrection kWholePhoto = correctionOf({ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 });
// Symmetric about x = 0.5; its diagonals cross at (0.5, 0.4).
const PhotoPerspectiveCorrection kTrapezoid =
    correctionOf({ 0.2, 0.1 }, { 0.8, 0.1 }, { 1, 0.9 }, { 0, 0.9 });

// The value, unit and source are fixed so that a test can tell whether a move left them alone:
// 1234 has to come out again even when the end points changed.
MeasurementLine lineOf(const QString &id, NormalizedPoint start, NormalizedPoint end)
{
    MeasurementLine line;
    line.id = id;
    line.start = start;
    line.end = end;
    line.layerId = defaultSketchLayerId();
    line.valueMm = 1234;
    line.displayUnit = MeasurementUnit::millimeter;
    line.source = MeasurementSource::manual;
    return line;
}

MeasurementDocument documentWith(std::vector<MeasurementLine> lines)
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("capture-1"), Instant::now());
    document.lines = std::move(lines);
    return document;
}

// The triangle lies inside the whole photo and inside kTrapezoid alike, so the area itself does
// not trip the border check. The reference line and the scale together form the calibration that
// the tests look at.
SketchArea areaCalibratedOn(const QString &id, const QString &lineId)
{
    SketchArea area;
    area.id = id;
    area.label = QStringLiteral("Stena");
    area.points = { { 0.3, 0.3 }, { 0.6, 0.3 }, { 0.6, 0.6 } };
    area.layerId = defaultSketchLayerId();
    area.referenceLineId = lineId;
    area.scaleMmPerNormalizedUnit = 2000;
    return area;
}

// Returns the message of a FormatException, or an empty string when the action finishes. Comparing
// with a non-empty message therefore also fails if nothing was thrown. Another type of exception
// passes through to the test framework.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return QString();
}

// The default tolerance leaves room for rounding in the projective arithmetic, not for a visible
// shift.
void expectPoint(const NormalizedPoint &actual, double x, double y, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

// --- correctDocument

TEST(ViewerPerspectiveGeometryTest, WholePhotoCornersKeepEveryPointButDropAnchorsAndCalibrations)
{
    MeasurementLine line = lineOf(QStringLiteral("line-1"), { 0.2, 0.5 }, { 0.6, 0.5 });
    // Gives the correction something to clear: the flag and both anchors must be gone afterwards
    // even though no point moves.
    line.isOrthogonalKorvane = true;
    line.korvaneStartAnchor = NormalizedPoint{ 0.2, 0.5 }; // at the start: the node stays
    line.korvaneEndAnchor = NormalizedPoint{ 0.6, 0.45 }; // apart from the end: the node goes
    line.startNodeId = QStringLiteral("node-a");
    line.endNodeId = QStringLiteral("node-b");
    MeasurementDocument document = documentWith({ line });
    // The lock is on the end node, not on the line. When the correction drops endNodeId, the lock
    // has to pass to the line, or an end that was fixed before would become free to move.
    document.lockedNodeIds = { QStringLiteral("node-b") };
    document.areas = { areaCalibratedOn(QStringLiteral("area-1"), QStringLiteral("line-1")) };
    SketchMarker marker;
    marker.id = QStringLiteral("marker-1");
    marker.position = { 0.7, 0.2 };
    marker.layerId = defaultSketchLayerId();
    document.markers = { marker };
    SketchTextNote note;
    note.id = QStringLiteral("text-1");
    note.position = { 0.1, 0.9 };
    note.text = QStringLiteral("Okno");
    note.layerId = defaultSketchLayerId();
    document.textNotes = { note };
    // Stops the test if the input is already invalid, so that a later mismatch can be put down to
    // the correction.
    ASSERT_NO_THROW(document.validate());

    const MeasurementDocument corrected =
        ViewerPerspectiveGeometry(kWholePhoto).correctDocument(document);

    const MeasurementLine &moved = corrected.lines.at(0);
    expectPoint(moved.start, 0.2, 0.5);
    expectPoint(moved.end, 0.6, 0.5);
    EXPECT_FALSE(moved.isOrthogonalKorvane);
    EXPECT_FALSE(moved.korvaneStartAnchor.has_value());
    EXPECT_FALSE(moved.korvaneEndAnchor.has_value());
    EXPECT_EQ(moved.startNodeId, QStringLiteral("node-a"));
    EXPECT_FALSE(moved.endNodeId.has_value());
    EXPECT_TRUE(moved.isLocked) << "the lock of the node it let go of";
    // The length was entered by hand and is not derived from the coordinates, so it stays.
    EXPECT_EQ(moved.valueMm, 1234);
    expectPoint(corrected.markers.at(0).position, 0.7, 0.2);
    expectPoint(corrected.textNotes.at(0).position, 0.1, 0.9);
    EXPECT_FALSE(corrected.areas.at(0).referenceLineId.has_value());
    EXPECT_FALSE(corrected.areas.at(0).scaleMmPerNormalizedUnit.has_value());
    // Bookkeeping is left to the caller: the correction advances neither the revision nor the time
    // stamp.
    EXPECT_EQ(corrected.revision, document.revision);
    EXPECT_EQ(corrected.updatedAt, document.updatedAt);
}

TEST(ViewerPerspectiveGeometryTest, TrapezoidMapsKnownPointsToTheirPlaces)
{
    const ViewerPerspectiveGeometry geometry(kTrapezoid);
    struct Case
    {
        const char *name;
        NormalizedPoint photo;
        NormalizedPoint plane;
    };
    const Case cases[] = {
        { "where the diagonals cross", { 0.5, 0.4 }, { 0.5, 0.5 } },
        { "the middle of the top edge", { 0.5, 0.1 }, { 0.5, 0 } },
        { "the bottom-right corner", { 1, 0.9 }, { 1, 1 } },
        { "the middle of the bottom edge", { 0.5, 0.9 }, { 0.5, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in both directions, so the two mappings are shown to undo one another at these
        // points.
        expectPoint(geometry.mapToPlane(c.photo), c.plane.x, c.plane.y);
        expectPoint(geometry.mapToPhoto(c.plane), c.photo.x, c.photo.y);
    }
    // Uses two of the points above as the ends of a line, which ties correctDocument to
    // mapToPlane.
    MeasurementDocument document =
        documentWith({ lineOf(QStringLiteral("line-1"), { 0.5, 0.4 }, { 0.5, 0.1 }) });
    const MeasurementDocument corrected = geometry.correctDocument(document);
    expectPoint(corrected.lines.at(0).start, 0.5, 0.5);
    expectPoint(corrected.lines.at(0).end, 0.5, 0);
}

TEST(ViewerPerspectiveGeometryTest, PointsJustPastTheBorderAreClampedFurtherOnesFail)
{
    // The left half of the photo: the plane's x is twice the photo's.
    const ViewerPerspectiveGeometry geometry(
        correctionOf({ 0, 0 }, { 0.5, 0 }, { 0.5, 1 }, { 0, 1 }));
    auto documentWithNoteAt = [](double x) {
        MeasurementDocument document = documentWith({});
        SketchTextNote note;
        note.id = QStringLiteral("text-1");
        note.position = { x, 0.5 };
        note.text = QStringLiteral("Vrata");
        note.layerId = defaultSketchLayerId();
        document.textNotes = { note };
        return document;
    };
    // 0.500000025 maps to 1.00000005, about 5e-8 past the border, and is pulled back. 0.5000001
    // maps to 1.0000002, about 2e-7 past, and fails. The slack lies between the two and covers
    // rounding, not a real overhang.
    const MeasurementDocument clamped = geometry.correctDocument(documentWithNoteAt(0.500000025));
    // Compared exactly, because a clamped coordinate has to be the border value itself and not
    // something close to it.
    EXPECT_EQ(clamped.textNotes.at(0).position.x, 1.0);
    EXPECT_EQ(failureOf([&] { geometry.correctDocument(documentWithNoteAt(0.5000001)); }), kCutOff);
}

// At y = 0.5 the trapezoid reaches from x = 0.1 to 0.9, so the line fits and the marker alone
// causes the failure. The caller gets no document back then, rather than one with the marker left
// out.
TEST(ViewerPerspectiveGeometryTest, AnElementOutsideTheSurfaceFailsTheWholeCorrection)
{
    MeasurementDocument document =
        documentWith({ lineOf(QStringLiteral("line-1"), { 0.5, 0.5 }, { 0.6, 0.5 }) });
    SketchMarker marker;
    marker.id = QStringLiteral("marker-1");
    marker.position = { 0.05, 0.05 }; // left of the trapezoid's top edge
    marker.layerId = defaultSketchLayerId();
    document.markers = { marker };
    EXPECT_EQ(failureOf([&] { ViewerPerspectiveGeometry(kTrapezoid).correctDocument(document); }),
        kCutOff);
}

TEST(ViewerPerspectiveGeometryTest, AnEmptyDocumentComesBackEqual)
{
    const MeasurementDocument document = documentWith({});
    EXPECT_EQ(ViewerPerspectiveGeometry(kTrapezoid).correctDocument(document), document);
}

TEST(ViewerPerspectiveGeometryTest, InvalidCornersFailWithTheCorrectionCheck)
{
    EXPECT_EQ(failureOf([] {
        ViewerPerspectiveGeometry(correctionOf({ 0, 0 }, { 0.5, 0.5 }, { 1, 1 }, { 0, 1 }));
    }),
        QStringLiteral("Perspective corners must form a valid quadrilateral."));
    EXPECT_EQ(failureOf([] {
        ViewerPerspectiveGeometry(correctionOf({ -0.1, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }));
    }),
        QStringLiteral("Normalized coordinates must be finite values between 0 and 1."));
}

// --- alignKorvanes

TEST(ViewerPerspectiveGeometryTest, AlignKorvanesMakesLinesLevelOrUprightOnThePlane)
{
    // Level and upright are meant on the plane, not on the photo. The sides of the trapezoid meet
    // at (0.5, -1.1) when extended, so a line that is upright on the plane points there in the
    // photo and looks slanted unless it lies at x = 0.5.
    const ViewerPerspectiveGeometry geometry(kTrapezoid);
    MeasurementLine nearlyLevel = lineOf(QStringLiteral("line-1"), { 0.35, 0.32 }, { 0.65, 0.3 });
    nearlyLevel.startNodeId = QStringLiteral("node-a");
    MeasurementLine nearlyUpright = lineOf(QStringLiteral("line-2"), { 0.4, 0.2 }, { 0.43, 0.8 });
    MeasurementDocument document = documentWith({ nearlyLevel, nearlyUpright });
    document.areas = { areaCalibratedOn(QStringLiteral("area-1"), QStringLiteral("line-1")) };

    // The result stays in photo coordinates, which is why the checks below map the ends to the
    // plane before comparing them.
    const MeasurementDocument aligned = geometry.alignKorvanes(document, {}, 4000, 3000);

    const MeasurementLine &level = aligned.lines.at(0);
    EXPECT_NEAR(geometry.mapToPlane(level.start).y, geometry.mapToPlane(level.end).y, 1e-12);
    // The end has moved off the shared node, so keeping the id would claim a joint that is gone.
    EXPECT_FALSE(level.startNodeId.has_value());
    EXPECT_EQ(level.valueMm, 1234);
    const MeasurementLine &upright = aligned.lines.at(1);
    EXPECT_NEAR(geometry.mapToPlane(upright.start).x, geometry.mapToPlane(upright.end).x, 1e-12);
    EXPECT_FALSE(aligned.areas.at(0).referenceLineId.has_value()) << "calibrated on a changed line";

    // Aligned once, nothing moves any more: node ids, anchors and calibrations stay.
    MeasurementDocument again = aligned;
    // The first pass cleared the calibration and the node id, so both are put back. They may be
    // dropped just for a line that moves, and this one is already level.
    again.areas = { areaCalibratedOn(QStringLiteral("area-1"), QStringLiteral("line-1")) };
    again.lines[0].startNodeId = QStringLiteral("node-a");
    EXPECT_EQ(geometry.alignKorvanes(again, {}, 4000, 3000), again);
}

// Both alignment operations follow the same rules of eligibility, so a case runs through the two
// of them. The line rises to the right while the guide falls, so it would turn if nothing held it
// back.
TEST(ViewerPerspectiveGeometryTest, IneligibleLinesNeverMove)
{
    struct Case
    {
        const char *name;
        std::function<void(MeasurementDocument &)> prepare;
        QSet<QString> hidden;
        // Without a value the selection does not narrow the lines; with an id, other lines are
        // left out. The last case selects line-2, which the document does not contain, so line-1
        // stays put.
        std::optional<QString> selected;
    };
    const QString id = QStringLiteral("line-1");
    const Case cases[] = {
        { "locked", [](MeasurementDocument &d) { d.lines[0].isLocked = true; }, {}, std::nullopt },
        { "hidden in the view", [](MeasurementDocument &) {}, { id }, std::nullopt },
        { "invisible", [](MeasurementDocument &d) { d.lines[0].isVisible = false; }, {},
            std::nullopt },
        { "on a hidden layer", [](MeasurementDocument &d) { d.layers[0].isVisible = false; }, {},
            std::nullopt },
        { "on a locked layer", [](MeasurementDocument &d) { d.layers[0].isLocked = true; }, {},
            std::nullopt },
        { "with a locked node",
            [](MeasurementDocument &d) {
                // This lock sits in the document's lockedNodeIds, not on the line, so it has to be
                // found through the node id.
                d.lines[0].endNodeId = QStringLiteral("node-b");
                d.lockedNodeIds = { QStringLiteral("node-b") };
            },
            {}, std::nullopt },
        { "not the selected line", [](MeasurementDocument &) {}, {}, QStringLiteral("line-2") },
    };
    const ViewerPerspectiveGeometry geometry(kTrapezoid);
    const std::vector<PhotoEdgeGuide> guides{ { PhotoEdgeAxis::horizontal, { 0.1, 0.2 },
        { 0.9, 0.3 } } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementDocument document = documentWith({ lineOf(id, { 0.35, 0.32 }, { 0.65, 0.3 }) });
        c.prepare(document);
        EXPECT_EQ(geometry.alignKorvanes(document, c.hidden, 4000, 3000, c.selected).lines,
            document.lines);
        EXPECT_EQ(ViewerPerspectiveGeometry::alignToEdgeGuides(
                      document, guides, c.hidden, 4000, 3000, c.selected)
                      .lines,
            document.lines);
    }
}

// The document has no lines, so the size must be checked up front and not when a line first needs
// it.
TEST(ViewerPerspectiveGeometryTest, AlignKorvanesNeedsAPhotoSize)
{
    const MeasurementDocument document = documentWith({});
    EXPECT_EQ(failureOf([&] {
        ViewerPerspectiveGeometry(kTrapezoid).alignKorvanes(document, {}, 0, 3000);
    }),
        QStringLiteral("Velikost fotografije ni veljavna."));
}

// --- alignToEdgeGuides

TEST(ViewerPerspectiveGeometryTest, LinesTurnAboutTheirMidpointsToTheirAxisGuide)
{
    // On a square photo, angles are the same in pixels and in normalized units, so the expected
    // values can be worked out without converting.
    const int w = 1000;
    const int h = 1000;
    // A vertical guide leaning 0.1 to the right over 0.5 of the height, a level horizontal one.
    const PhotoEdgeGuide vertical{ PhotoEdgeAxis::vertical, { 0.2, 0.2 }, { 0.3, 0.7 } };
    const PhotoEdgeGuide horizontal{ PhotoEdgeAxis::horizontal, { 0.1, 0.5 }, { 0.6, 0.5 } };
    const MeasurementLine upright =
        lineOf(QStringLiteral("line-1"), { 0.5, 0.7 }, { 0.5, 0.3 }); // drawn upwards
    const MeasurementLine diagonal =
        lineOf(QStringLiteral("line-2"), { 0.4, 0.4 }, { 0.5, 0.5 }); // 45 degrees
    const MeasurementDocument document = documentWith({ upright, diagonal });

    const MeasurementDocument aligned =
        ViewerPerspectiveGeometry::alignToEdgeGuides(document, { vertical, horizontal }, {}, w, h);

    const MeasurementLine &turned = aligned.lines.at(0);
    const double length = 0.4;
    // The direction of the guide scaled to half the line's length: about 0.039 across and 0.196
    // down. Length and midpoint (0.5, 0.5) are kept, which gives a start near (0.539, 0.696).
    const double halfX = 0.1 / std::hypot(0.1, 0.5) * length / 2;
    const double halfY = 0.5 / std::hypot(0.1, 0.5) * length / 2;
    // The guide runs downwards and the line upwards. The line keeps its own sense, so its start
    // remains the lower end instead of changing places with the other.
    expectPoint(turned.start, 0.5 + halfX, 0.5 + halfY);
    expectPoint(turned.end, 0.5 - halfX, 0.5 - halfY);
    // At exactly 45 degrees a line counts as horizontal.
    expectPoint(aligned.lines.at(1).start, 0.45 - std::hypot(0.1, 0.1) / 2, 0.45);
    // Half the length is about 0.0707, which puts the ends near 0.379 and 0.521 around the
    // midpoint at 0.45.
    expectPoint(aligned.lines.at(1).end, 0.45 + std::hypot(0.1, 0.1) / 2, 0.45);
}

// With one line selected and a single guide there is no doubt which belongs to which, so the axis
// is ignored. With guides of both axes, or without a selection, the axis decides again.
TEST(ViewerPerspectiveGeometryTest, ASelectedLineTakesTheOnlyGuideWhateverItsAxis)
{
    const PhotoEdgeGuide vertical{ PhotoEdgeAxis::vertical, { 0.5, 0.1 }, { 0.5, 0.9 } };
    const PhotoEdgeGuide horizontal{ PhotoEdgeAxis::horizontal, { 0.1, 0.5 }, { 0.9, 0.52 } };
    const MeasurementDocument document = documentWith(
        { lineOf(QStringLiteral("line-1"), { 0.3, 0.41 }, { 0.5, 0.4 }) }); // nearly level
    const QString selected = QStringLiteral("line-1");

    const MeasurementDocument alone = ViewerPerspectiveGeometry::alignToEdgeGuides(
        document, { vertical }, {}, 1000, 1000, selected);
    EXPECT_NEAR(alone.lines.at(0).start.x, alone.lines.at(0).end.x, 1e-12) << "turned upright";

    const MeasurementDocument both = ViewerPerspectiveGeometry::alignToEdgeGuides(
        document, { vertical, horizontal }, {}, 1000, 1000, selected);
    const MeasurementLine &line = both.lines.at(0);
    EXPECT_NEAR((line.end.y - line.start.y) / (line.end.x - line.start.x), 0.02 / 0.8, 1e-12)
        << "its own axis";

    const MeasurementDocument unselected =
        ViewerPerspectiveGeometry::alignToEdgeGuides(document, { vertical }, {}, 1000, 1000);
    EXPECT_EQ(unselected, document) << "no guide of its axis";
}

TEST(ViewerPerspectiveGeometryTest, TooShortLinesAndGuidesLeaveLinesAlone)
{
    const MeasurementDocument tiny =
        documentWith({ lineOf(QStringLiteral("line-1"), { 0.5, 0.5 }, { 0.5004, 0.5 }) });
    const PhotoEdgeGuide guide{ PhotoEdgeAxis::horizontal, { 0.1, 0.5 }, { 0.9, 0.6 } };
    // The line keeps its points although the guide slopes, and being skipped for its length does
    // not count as a failure.
    EXPECT_EQ(ViewerPerspectiveGeometry::alignToEdgeGuides(tiny, { guide }, {}, 2000, 2000), tiny)
        << "0.8 px";

    // 0.02 of a 50 px photo is one pixel: too short a guide to turn to.
    const MeasurementDocument line =
        documentWith({ lineOf(QStringLiteral("line-1"), { 0.2, 0.5 }, { 0.8, 0.5 }) });
    const PhotoEdgeGuide shortGuide{ PhotoEdgeAxis::horizontal, { 0.5, 0.5 }, { 0.52, 0.5 } };
    EXPECT_EQ(ViewerPerspectiveGeometry::alignToEdgeGuides(line, { shortGuide }, {}, 50, 50), line);
}

TEST(ViewerPerspectiveGeometryTest, ALineTurnedOutOfThePhotoFailsTheWholeOperation)
{
    // A long level line near the top; turning it to a steep guide would lift one end off.
    const MeasurementDocument document =
        documentWith({ lineOf(QStringLiteral("line-1"), { 0.1, 0.05 }, { 0.9, 0.05 }),
            lineOf(QStringLiteral("line-2"), { 0.4, 0.5 }, { 0.6, 0.5 }) });
    // The guide rises 0.3 over 0.6. Turned to it about (0.5, 0.05), line-1 with its half length of
    // 0.4 would have its right end near (0.858, -0.129), above the photo. Line-2 would still fit,
    // but it is not aligned on its own.
    const PhotoEdgeGuide steep{ PhotoEdgeAxis::horizontal, { 0.2, 0.6 }, { 0.8, 0.3 } };
    EXPECT_EQ(failureOf([&] {
        ViewerPerspectiveGeometry::alignToEdgeGuides(document, { steep }, {}, 1000, 1000);
    }),
        kLeavesPhoto);
}

// The guides are judged as a set before lines are matched to them. The short guide is vertical and
// the line level, so the line would not use it, and yet the call fails.
TEST(ViewerPerspectiveGeometryTest, GuideFailuresAreCheckedBeforeAnyLine)
{
    const MeasurementDocument document =
        documentWith({ lineOf(QStringLiteral("line-1"), { 0.2, 0.5 }, { 0.8, 0.5 }) });
    const PhotoEdgeGuide good{ PhotoEdgeAxis::horizontal, { 0.1, 0.5 }, { 0.9, 0.6 } };
    // It spans 0.01, which is 10 px here, and is refused. The guide of 0.02 in the 50 px photo
    // above is one pixel long and raises no failure, so this limit is not measured in pixels.
    const PhotoEdgeGuide tooShort{ PhotoEdgeAxis::vertical, { 0.5, 0.5 }, { 0.5, 0.51 } };
    struct Case
    {
        const char *name;
        std::vector<PhotoEdgeGuide> guides;
        // A width of 0 gives the same message as a missing guide, whereas alignKorvanes has a
        // message of its own for a bad size.
        int width;
        QString failure;
    };
    const QString markFirst = QStringLiteral("Najprej označi rob na fotografiji.");
    const Case cases[] = {
        { "no guide", {}, 1000, markFirst },
        { "no photo size", { good }, 0, markFirst },
        { "a short guide after a good one", { good, tooShort }, 1000,
            QStringLiteral("Označi daljši del roba z dvema različnima točkama.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] {
            ViewerPerspectiveGeometry::alignToEdgeGuides(document, c.guides, {}, c.width, 1000);
        }),
            c.failure);
    }
}

} // namespace
} // namespace korvane
