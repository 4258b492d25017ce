/*
 * Checks how a measurement gets its hue, colours and label, and which photos of a floor plan get a
 * measurement style. The first tests build single styles from a label or a free-form name and
 * compare them with values worked out apart from the class. The fixture then builds captures that
 * share one project and folder, runs them through viewerMeasurementStyles with the real marker
 * projection, and reads the result by capture id. Together its tests fix the order of sources:
 * linked markers first, then the label saved with a placement, then names.
 */
#include "canvas/viewer_measurement_style.h"

#include "floorplans/viewer_floor_plan_marker_projection.h"
#include "markers/viewer_tarnel_anchor_photos.h"
#include "model/korvane_capture.h"
#include "model/korvane_space.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

QColor hsl(double hue, double saturation, double lightness)
{
    // An independent HSL conversion through Qt, rounded to 8 bits per channel.
    const QColor color = QColor::fromHslF(float(hue / 360), float(saturation), float(lightness));
    // QColor's equality also compares the colour spec, so an HSL colour would differ from an RGB
    // one of the same look. Rebuilding it from integer channels gives an RGB colour at 8-bit
    // precision.
    return QColor(std::lround(color.redF() * 255), std::lround(color.greenF() * 255),
        std::lround(color.blueF() * 255));
}

// The hue starts at 205 for M0 and moves 137.507764 degrees per number, wrapped into 0 to 360. M2
// gives 205 + 275.015528 = 480.015528, which wraps to 120.015528, and M-1 goes backwards to
// 67.492236.
TEST(ViewerMeasurementStyleTest, HuesAndColours)
{
    const struct
    {
        QString label;
        double hue;
    } cases[] = { { QStringLiteral("M1"), 342.507764 }, { QStringLiteral("M2"), 120.015528 },
        { QStringLiteral("M0"), 205 }, { QStringLiteral("M-1"), 67.492236 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const ViewerMeasurementStyle style = ViewerMeasurementStyle::fromLabel(c.label);
        EXPECT_NEAR(style.hue(), c.hue, 1e-6);
        EXPECT_EQ(style.accent(Brightness::dark), hsl(c.hue, 0.6, 0.75));
        EXPECT_EQ(style.accent(Brightness::light), hsl(c.hue, 0.6, 0.32));
        EXPECT_EQ(style.background(Brightness::dark), hsl(c.hue, 0.58, 0.2));
        EXPECT_EQ(style.background(Brightness::light), hsl(c.hue, 0.58, 0.92));
    }
    // M0 at hue 205 in the light theme, worked by hand: chroma 0.384, x 0.224, m 0.128.
    EXPECT_EQ(ViewerMeasurementStyle::fromLabel(QStringLiteral("M0")).accent(Brightness::light),
        QColor(33, 90, 131));
}

// Computes the expected number of a label that does not parse as M and a number. The caller passes
// text that is already lower case, because this helper does not fold case itself.
qint64 hashOf(const QString &text)
{
    qint64 hash = 0;
    for (QChar unit : text) {
        // Reducing at each step keeps the value below 2^31, so the product with 31 stays far
        // inside 64 bits. For "m5" the steps are 109, then 109 * 31 + 53 = 3432.
        hash = (hash * 31 + unit.unicode()) % 2147483648LL;
    }
    return hash;
}

// The label is kept as written apart from its outer spaces, while the number comes from the digits
// or from the hash of the lower-cased text. 2147483647 still parses, but 3000000000 is beyond the
// 32-bit range and is hashed. A small m is not parsed here, so "m5" gets 3432 and not 5.
TEST(ViewerMeasurementStyleTest, FromLabelParsesNumbersOrHashes)
{
    const struct
    {
        QString label;
        QString expectedLabel;
        qint64 number;
    } cases[] = {
        { QStringLiteral("  M12 "), QStringLiteral("M12"), 12 },
        { QStringLiteral("M 7 "), QStringLiteral("M 7"), 7 },
        { QStringLiteral("M+3"), QStringLiteral("M+3"), 3 },
        { QStringLiteral("M2147483647"), QStringLiteral("M2147483647"), 2147483647 },
        { QStringLiteral("Kuhinja"), QStringLiteral("Kuhinja"), hashOf(QStringLiteral("kuhinja")) },
        { QStringLiteral("M3000000000"), QStringLiteral("M3000000000"),
            hashOf(QStringLiteral("m3000000000")) },
        { QStringLiteral("m5"), QStringLiteral("m5"), hashOf(QStringLiteral("m5")) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const ViewerMeasurementStyle style = ViewerMeasurementStyle::fromLabel(c.label);
        EXPECT_EQ(style.label, c.expectedLabel);
        EXPECT_EQ(style.number, c.number);
    }
}

// Unlike fromLabel, a name may start with a small m, and its label is rewritten without leading
// zeros, so "m 07 · kuhinja" becomes "M7". The number must stand at the start of the name, and a
// letter right after the digits rejects it, as in "M12a".
TEST(ViewerMeasurementStyleTest, FromNameNeedsAnMNumberAndASeparator)
{
    const struct
    {
        QString name;
        std::optional<QString> label;
    } cases[] = {
        { QStringLiteral("M007"), QStringLiteral("M7") },
        { QStringLiteral("m000"), QStringLiteral("M0") },
        { QStringLiteral("   m12-kopalnica"), QStringLiteral("M12") },
        { QStringLiteral("m 07 \u00B7 kuhinja"), QStringLiteral("M7") },
        { QStringLiteral("M3\u2013okno"), QStringLiteral("M3") },
        { QStringLiteral("M4(b)"), QStringLiteral("M4") },
        { QStringLiteral("Mera 4"), std::nullopt },
        { QStringLiteral("M12a"), std::nullopt },
        { QStringLiteral("Kuhinja M1"), std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto style = ViewerMeasurementStyle::fromName(c.name);
        // Stops the test on a mismatch, so that the expected label is not dereferenced below when
        // the case has none.
        ASSERT_EQ(style.has_value(), c.label.has_value());
        if (style) {
            EXPECT_EQ(style->label, *c.label);
        }
    }
}

// A project with one floor plan whose sibling door plan has measure marker "M3" (m3), door
// marker d1 and stairs s1; photos link to them by survey or floor-plan context.
class MeasurementStylesTest : public ::testing::Test
{
protected:
    // Captures share one project and folder so that they can link to each other. The default room
    // name "Soba" is no M name, so a photo built without a name has no style of its own to fall
    // back on.
    KorvaneCapture photo(const QString &id, const QString &name = QString())
    {
        KorvaneCapture result;
        result.id = id;
        result.projectId = QStringLiteral("project-1");
        result.folderId = QStringLiteral("folder-1");
        result.photoName = name;
        result.roomName = QStringLiteral("Soba");
        result.document = MeasurementDocument::createEmpty(id, Instant{});
        return result;
    }

    // Takes the capture by value and returns the changed copy, so calls can be nested around
    // photo(). The default plan id matches the one plan() uses; any other id stands for a plan
    // that is absent from the list.
    KorvaneCapture placed(KorvaneCapture capture, const QString &anchor,
        const QString &planId = QStringLiteral("plan"), std::optional<QString> label = std::nullopt)
    {
        capture.floorPlanContext = KorvaneFloorPlanContext{ planId, { 0.5, 0.5 }, anchor, label };
        return capture;
    }

    // The argument becomes the photo list in the survey of marker m3, which links photos from the
    // plan's side. placed() makes the link from the photo's side, so a test can use either or
    // both.
    KorvaneCapture plan(Json surveyOfM3 = Json::array())
    {
        KorvaneCapture result = photo(QStringLiteral("plan"));
        result.kind = KorvaneCaptureKind::floorPlan;
        ViewerTarnelDoorPlan doors;
        doors.sourceCompanyId = doors.sourceProjectId = doors.floorId = doors.planRevision =
            QStringLiteral("x");
        doors.planSha256 = QString(64, QLatin1Char('a'));
        // Just m3 has the kind "measure". The stairs carry a label that starts with M9, so the
        // kind and the label of a marker do not always agree.
        doors.doors = {
            ViewerTarnelDoor::fromJson(Json{ { "id", "m3" }, { "label", "M3" },
                { "kind", "measure" }, { "x", 0.1 }, { "y", 0.1 },
                { "survey", Json{ { "schemaVersion", 1 }, { "photoCaptureIds", surveyOfM3 } } } }),
            ViewerTarnelDoor::fromJson(Json{ { "id", "d1" }, { "label", "Vrata" },
                { "kind", "door" }, { "x", 0.2 }, { "y", 0.2 } }),
            ViewerTarnelDoor::fromJson(Json{ { "id", "s1" }, { "label", "M9 stopnice" },
                { "kind", "stairs" }, { "x", 0.3 }, { "y", 0.3 } }),
        };
        result.tarnelDoorPlan = doors;
        return result;
    }

    // The function under test receives the marker lookup as callbacks. Both of them run the same
    // projection, so the anchors that collect photos are the markers whose kind and label are
    // judged.
    static FloorPlanMarkerLinks links()
    {
        FloorPlanMarkerLinks result;
        result.projectedMarkers = [](const KorvaneCapture &plan) {
            return projectViewerFloorPlanMarkers(plan)->doors;
        };
        result.anchorPhotoCaptureIds = [](const QList<KorvaneCapture> &captures,
                                           const KorvaneCapture &plan) {
            return viewerTarnelAnchorPhotoCaptureIds(
                captures, plan, projectViewerFloorPlanMarkers(plan)->doors);
        };
        return result;
    }

    QHash<QString, ViewerMeasurementStyle> styles(
        const QList<KorvaneCapture> &captures, const QList<KorvaneSpace> &spaces = {})
    {
        return viewerMeasurementStyles(captures, spaces, links());
    }

    // Gives "none" for an id without an entry, which keeps a missing style apart from any M label
    // in the comparisons.
    static QString labelOf(const QHash<QString, ViewerMeasurementStyle> &map, const char *id)
    {
        const auto found = map.constFind(QString::fromLatin1(id));
        return found == map.cend() ? QStringLiteral("none") : found->label;
    }
};

// Photo a is linked by the survey and b by its placement, and both get M3. The marker wins over
// a's own name M5, and the plan itself gets no style.
TEST_F(MeasurementStylesTest, OneLinkedMeasureMarkerDecides)
{
    const auto map =
        styles({ plan(Json::array({ "a" })), photo(QStringLiteral("a"), QStringLiteral("M5")),
            placed(photo(QStringLiteral("b")), QStringLiteral("m3")) });
    EXPECT_EQ(labelOf(map, "a"), QStringLiteral("M3"));
    EXPECT_EQ(labelOf(map, "b"), QStringLiteral("M3"));
    EXPECT_EQ(labelOf(map, "plan"), QStringLiteral("none"));
}

// Photo a is linked to m3 by the survey and to d1 by its placement, so its links do not agree on
// one measurement. A link that gives no style still blocks the names, which is why M5 and M6 do
// not appear.
TEST_F(MeasurementStylesTest, SeveralLinksOrADoorLinkGiveNoStyleAndNamesAreNotConsulted)
{
    const auto map = styles({ plan(Json::array({ "a" })),
        placed(photo(QStringLiteral("a"), QStringLiteral("M5")), QStringLiteral("d1")),
        placed(photo(QStringLiteral("b"), QStringLiteral("M6")), QStringLiteral("d1")) });
    EXPECT_EQ(labelOf(map, "a"), QStringLiteral("none")); // M3 and a door
    EXPECT_EQ(labelOf(map, "b"), QStringLiteral("none")); // only a door
}

// The plan "gone" is not in the list, so the label saved with the placement is read as a name: "m
// 4 · okno" gives M4. "Okno" gives nothing, so b falls through to its photo name.
TEST_F(MeasurementStylesTest, ContextLabelOfAMissingPlanThenNames)
{
    const auto map = styles({ placed(photo(QStringLiteral("a")), QStringLiteral("x"),
                                  QStringLiteral("gone"), QStringLiteral("m 4 · okno")),
        placed(photo(QStringLiteral("b"), QStringLiteral("M8 kopalnica")), QStringLiteral("x"),
            QStringLiteral("gone"), QStringLiteral("Okno")),
        placed(photo(QStringLiteral("c"), QStringLiteral("M2")), QStringLiteral("zz")), plan() });
    EXPECT_EQ(labelOf(map, "a"), QStringLiteral("M4"));
    EXPECT_EQ(labelOf(map, "b"), QStringLiteral("M8"));
    // Placed on a prepared plan at a marker that links nothing: no style from names either.
    EXPECT_EQ(labelOf(map, "c"), QStringLiteral("none"));
}

// The photo name "Pogled" and the room "Soba" hold no number, so a takes M11 from its space. Photo
// c has no photo name and takes M12 from its room.
TEST_F(MeasurementStylesTest, NamesInOrderIncludingTheSpace)
{
    KorvaneSpace space;
    space.id = QStringLiteral("space-1");
    space.projectId = QStringLiteral("project-1");
    space.folderId = QStringLiteral("folder-1");
    space.name = QStringLiteral("M11 dnevna");
    KorvaneCapture inSpace = photo(QStringLiteral("a"), QStringLiteral("Pogled"));
    inSpace.spaceId = space.id;
    // Copies the space id too, so the folder is what separates this capture from the first one. A
    // space in another folder does not lend its name.
    KorvaneCapture otherFolder = inSpace;
    otherFolder.id = QStringLiteral("b");
    otherFolder.document.captureId = otherFolder.id;
    otherFolder.folderId = QStringLiteral("folder-2");
    KorvaneCapture byRoom = photo(QStringLiteral("c"));
    byRoom.roomName = QStringLiteral("M12 hodnik");
    const auto map = styles({ inSpace, otherFolder, byRoom }, { space });
    EXPECT_EQ(labelOf(map, "a"), QStringLiteral("M11"));
    EXPECT_EQ(labelOf(map, "b"), QStringLiteral("none"));
    EXPECT_EQ(labelOf(map, "c"), QStringLiteral("M12"));
}

// Both captures with the id a are left out although their names agree. The two plans share an id
// as well, so their survey does not give b the label M3 and its own name decides.
TEST_F(MeasurementStylesTest, DuplicatedIdsGetNothingAndAddNoLinks)
{
    const auto map = styles({ photo(QStringLiteral("a"), QStringLiteral("M1")),
        photo(QStringLiteral("a"), QStringLiteral("M1")), plan(Json::array({ "b" })),
        plan(Json::array({ "b" })), photo(QStringLiteral("b"), QStringLiteral("M7")) });
    EXPECT_EQ(labelOf(map, "a"), QStringLiteral("none"));
    EXPECT_EQ(labelOf(map, "b"), QStringLiteral("M7")); // both plans are duplicates
}

// A photo-link marker drawn on the plan works from both sides: a is its target, and b is placed on
// it by the marker's id. Both get M21 from the marker's label.
TEST_F(MeasurementStylesTest, PhotoLinkMarkersOfThePlansOwnDocument)
{
    KorvaneCapture floorPlan = plan();
    SketchMarker link;
    link.id = QStringLiteral("link-1");
    link.symbol = SketchMarkerSymbol::photoLink;
    link.label = QStringLiteral("M21 balkon");
    link.targetCaptureId = QStringLiteral("a");
    link.layerId = defaultSketchLayerId();
    // The copy keeps the symbol and the layer, so the label without a number is what makes the
    // difference. Unlike a link to a door, it leaves the target's own name in force.
    SketchMarker unnamed = link;
    unnamed.id = QStringLiteral("link-2");
    unnamed.label = QStringLiteral("Balkon");
    unnamed.targetCaptureId = QStringLiteral("c");
    floorPlan.document.markers = { link, unnamed };
    const auto map = styles({ floorPlan, photo(QStringLiteral("a")),
        placed(photo(QStringLiteral("b")), QStringLiteral("link-1")),
        photo(QStringLiteral("c"), QStringLiteral("M30")) });
    EXPECT_EQ(labelOf(map, "a"), QStringLiteral("M21"));
    EXPECT_EQ(labelOf(map, "b"), QStringLiteral("M21"));
    EXPECT_EQ(labelOf(map, "c"), QStringLiteral("M30")); // an unnamed link adds no link
}

} // namespace
} // namespace korvane
