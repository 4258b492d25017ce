/*
 * Tests how markers on a floor plan become overlays, and what happens when the input cannot be
 * used. Markers and a plan rectangle give anchors with a centre and a scale, captions are laid out
 * from those anchors, and the builders return elements listed from bottom to top. The same input
 * can also be prepared as a picture, which decodes any SVG artwork it needs and is then painted
 * through a QPainter. The screen and picture forms share a look but differ in how strict they are,
 * so several tests run both.
 */
#include "base/failure.h"
#include "icon_catalog_fixture.h"
#include "marker_overlays_fixture.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/overlays/tarnel_floor_plan_marker_badge.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"
#include "markers/overlays/tarnel_room_overlay_picture.h"
#include "markers/overlays/tarnel_text_note_layout.h"
#include "markers/overlays/viewer_tarnel_door_overlay_picture.h"
#include "markers/overlays/viewer_tarnel_door_overlays.h"
#include "markers/overlays/viewer_tarnel_room_overlays.h"
#include "markers/tarnel_icon_semantic_ids.h"
#include "markers/viewer_tarnel_marker_geometry.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The extent is the marker's size as a fraction of the plan's width; the height of 400 plays no
// part. Zero, negative, NaN and infinite sizes give 5.8% of the width instead, 58 of 1000,
// whatever the last argument is.
TEST(ViewerTarnelMarkerExtent, UnusableSizesFallBackToAShareOfThePlanWidth)
{
    const QRectF plan(0, 0, 1000, 400);
    for (const double size : { 0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(size);
        EXPECT_DOUBLE_EQ(viewerTarnelMarkerExtent(plan, size), 58);
        EXPECT_DOUBLE_EQ(viewerTarnelMarkerExtent(plan, size, true), 58);
    }
    EXPECT_DOUBLE_EQ(viewerTarnelMarkerExtent(plan, 0.1), 100);
    // With the last argument set, the extent grows by 15/14: 0.1 of 1000 is 100, which becomes
    // about 107.14. The fallback of 58 above does not get this factor.
    EXPECT_DOUBLE_EQ(viewerTarnelMarkerExtent(plan, 0.1, true), 1500.0 / 14);
    EXPECT_EQ(viewerTarnelMarkerExtent(QRectF(0, 0, 0, 0), 0.1), 0);
}

// At scale 1 a marker's box is 60 units and a door's glyph 56 of them, and 60/56 is the same as
// 15/14. A door of size 0.1 on a width of 1000 therefore has a box of 107.14 and a glyph of
// exactly 100, while for a measure the whole box is 100.
TEST(ViewerTarnelMarkerExtent, ADoorGlyphBoxSpansTheDoorSize)
{
    const QList<TarnelFloorPlanDoorCaptionAnchor> anchors = viewerFloorPlanMarkerAnchors(
        { marker("d", "door", 0.25, 0.5, 0.1), marker("m", "measure", 0.75, 0.5, 0.1) },
        QRectF(0, 0, 1000, 500));
    ASSERT_EQ(anchors.size(), 2);
    EXPECT_NEAR(anchors[0].glyphRect().width(), 100, 1e-9);
    EXPECT_EQ(anchors[0].center, QPointF(250, 250));
    EXPECT_NEAR(anchors[1].scale * 60, 100, 1e-9);
}

TEST(BuildViewerTarnelDoorOverlays, StacksLeadersBadgesChecksAndCaptions)
{
    // d2 lies only 10 by 8 units from d1 on this plan, which is what forces a caption to move. The
    // other markers are far from them and from each other.
    const QList<ViewerTarnelDoor> markers{ marker("d1", "door", 0.3, 0.3),
        marker("m1", "measure", 0.6, 0.3), marker("m2", "measure", 0.6, 0.7),
        marker("s1", "stairs", 0.3, 0.7), marker("d2", "door", 0.31, 0.31) };
    const QList<PlanOverlayElement> elements =
        buildViewerTarnelDoorOverlays(QRectF(0, 0, 1000, 800), markers,
            { QStringLiteral("m1"), QStringLiteral("s1"), QStringLiteral("d1") });
    QStringList keys;
    for (const PlanOverlayElement &element : elements) {
        keys << element.key;
    }
    // The second door crowds the first, so one caption moves and gets a leader.
    ASSERT_GE(keys.size(), 8);
    EXPECT_TRUE(keys.first().startsWith(QStringLiteral("viewer-tarnel-door-leader-")));
    // Only the last eight keys are compared, because the number of leaders in front of them
    // depends on the caption layout. Badges follow the order of the markers, each check comes
    // straight after its own badge, and captions are last so that no badge covers them.
    const QStringList rest = keys.mid(keys.size() - 8);
    EXPECT_EQ(rest,
        QStringList(
            { QStringLiteral("viewer-tarnel-door-d1"), QStringLiteral("viewer-tarnel-door-m1"),
                QStringLiteral("viewer-tarnel-measured-check-m1"),
                QStringLiteral("viewer-tarnel-door-m2"), QStringLiteral("viewer-tarnel-door-s1"),
                QStringLiteral("viewer-tarnel-door-d2"),
                QStringLiteral("viewer-tarnel-door-caption-d1"),
                QStringLiteral("viewer-tarnel-door-caption-d2") }));
    // Labels are looked up by key, so these checks do not depend on the stacking order.
    QHash<QString, QString> labels;
    for (const PlanOverlayElement &element : elements) {
        labels.insert(element.key, element.label);
    }
    EXPECT_EQ(labels.value(QStringLiteral("viewer-tarnel-door-d1")), QStringLiteral("Vrata d1"));
    EXPECT_EQ(labels.value(QStringLiteral("viewer-tarnel-door-m1")),
        QStringLiteral("Izmera m1 · Mere vnesene"));
    EXPECT_EQ(labels.value(QStringLiteral("viewer-tarnel-door-m2")),
        QStringLiteral("Izmera m2 · Mere še niso vnesene"));
    EXPECT_EQ(labels.value(QStringLiteral("viewer-tarnel-door-s1")), QStringLiteral("Stopnice s1"));
    EXPECT_FALSE(keys.contains(QStringLiteral("viewer-tarnel-measured-check-s1")));
}

TEST(BuildViewerTarnelDoorOverlays, AnUnusablePlanGivesNothing)
{
    const QList<ViewerTarnelDoor> markers{ marker("d1", "door", 0.3, 0.3) };
    // Zero, negative and infinite widths are all refused by returning an empty list. The screen
    // builders do not throw here, whereas preparing a door picture on an empty plan does.
    for (const QRectF &plan : { QRectF(0, 0, 0, 0), QRectF(0, 0, -5, 10),
             QRectF(0, 0, std::numeric_limits<double>::infinity(), 10) }) {
        EXPECT_TRUE(buildViewerTarnelDoorOverlays(plan, markers, {}).isEmpty());
        EXPECT_TRUE(buildViewerTarnelRoomOverlays({ roomAnchor("r1") }, plan, notes({})).isEmpty());
    }
    // A usable plan without markers is also valid input and gives an empty list.
    EXPECT_TRUE(buildViewerTarnelDoorOverlays(QRectF(0, 0, 100, 100), {}, {}).isEmpty());
}

TEST(TarnelTextNotes, ALongNoteShowsEightLinesEndingInAnEllipsis)
{
    QStringList lines;
    for (int i = 1; i <= 12; ++i) {
        lines << QStringLiteral("Vrstica %1").arg(i);
    }
    // Twelve lines go in and eight come out. The ellipsis belongs to the eighth line and does not
    // take a line of its own.
    const TarnelNoteLayout layout = layoutTarnelTextNote(lines.join(u'\n'));
    ASSERT_EQ(layout.lines.size(), 8);
    EXPECT_TRUE(layout.lines.last().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(layout.lines.first().startsWith(QStringLiteral("Vrstica 1")));
}

TEST(TarnelTextNotes, NotesHiddenFromTheViewerAreInNeitherForm)
{
    const QRectF plan(0, 0, 2000, 1000);
    // The note names the roles that may see it. This one lists only "tarnel", so the viewer's
    // overlay list stays empty.
    const std::optional<TarnelTextNotes> hidden = notes({ note("n1", "Skrita", { "tarnel" }) });
    EXPECT_TRUE(buildTarnelTextNoteOverlays(plan, hidden).isEmpty());
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Notes are painted in plan units, so a scale of 0.1 fits the plan of 2000 by 1000 into
        // the image of 200 by 100.
        painter.scale(0.1, 0.1);
        paintTarnelTextNotes(painter, hidden, plan);
    }
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));

    const QList<PlanOverlayElement> shown =
        buildTarnelTextNoteOverlays(plan, notes({ note("n2", "Vidna", { "viewer" }) }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].key, QStringLiteral("viewer-tarnel-text-note-n2"));
    EXPECT_EQ(shown[0].label, QStringLiteral("Vidna"));
    EXPECT_TRUE(shown[0].onTap);
    // Twice the design width: twice the padding around the text.
    EXPECT_EQ(shown[0].rect.topLeft(), QPointF(200, 100));
    // The text height gets 6 units of padding above and below, 12 in all, and the sum is then
    // doubled because the scale is 2.
    EXPECT_NEAR(shown[0].rect.height(),
        (layoutTarnelTextNote(QStringLiteral("Vidna")).textSize.height() + 12) * 2, 1e-9);
}

TEST(RoomOverlays, NotesLieBelowTheBadgesOnScreen)
{
    // The note comes first in the list and so lies under the room badge, even though the anchors
    // are passed before the notes.
    const QList<PlanOverlayElement> elements =
        buildViewerTarnelRoomOverlays({ roomAnchor("r1", "Kuhinja", 3) }, QRectF(0, 0, 1000, 800),
            notes({ note("n1", "Opomba") }));
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements[0].key, QStringLiteral("viewer-tarnel-text-note-n1"));
    EXPECT_EQ(elements[1].key, QStringLiteral("viewer-tarnel-room-r1"));
    // The label joins the anchor's number, written after a P, to its name.
    EXPECT_EQ(elements[1].label, QStringLiteral("P3 · Kuhinja"));
}

// The limit applies to the picture alone. The screen builder returns an element for each of the
// 501 anchors, while preparing a picture from the same list throws.
TEST(RoomOverlays, TooManyAnchorsFailThePictureButNotTheScreen)
{
    QList<TarnelRoomAnchor> anchors;
    for (int i = 0; i < 501; ++i) {
        // The UTF-8 buffer is a temporary that lives until the end of this statement, so the
        // pointer is valid while roomAnchor runs.
        anchors << roomAnchor(QStringLiteral("r%1").arg(i).toUtf8().constData());
    }
    const QRectF plan(0, 0, 1000, 800);
    EXPECT_EQ(buildViewerTarnelRoomOverlays(anchors, plan, std::nullopt).size(), 501);
    try {
        prepareTarnelRoomOverlayPicture(anchors, nullptr, plan, {}, std::nullopt);
        FAIL() << "501 anchors were accepted";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Invalid room overlay export."));
    }
    // One anchor fewer makes 500, the largest count the picture accepts.
    anchors.removeLast();
    EXPECT_NE(prepareTarnelRoomOverlayPicture(anchors, nullptr, plan, {}, std::nullopt), nullptr);
}

// An empty text still gets the minimum width of 26 at full text size. A text too long for the
// maximum of 50 is shrunk through textScale and the pill does not grow further.
TEST(MarkerBadge, PillWidthsStayBetween26And50)
{
    EXPECT_DOUBLE_EQ(tarnelPillGeometry(QString()).width, 26);
    EXPECT_DOUBLE_EQ(tarnelPillGeometry(QString()).textScale, 1);
    const TarnelPillGeometry wide = tarnelPillGeometry(QStringLiteral("Dnevna soba in jedilnica"));
    EXPECT_DOUBLE_EQ(wide.width, 50);
    EXPECT_LT(wide.textScale, 1);
}

// The screen badge and the badge recorded for pictures draw the same pixels.
TEST(MarkerBadge, ScreenAndPictureFormsMatch)
{
    for (const char *kind : { "measure", "stairs" }) {
        SCOPED_TRACE(kind);
        const ViewerTarnelDoor measure = marker("m1", kind, 0.5, 0.5, 0.3);
        const QRectF plan(0, 0, 200, 200); // a 60-unit badge at scale 1
        QImage screen = blankImage(QSize(200, 200));
        {
            QPainter painter(&screen);
            paintPlanOverlayElements(
                painter, buildViewerTarnelDoorOverlays(plan, { measure }, {}), {});
        }
        QImage recorded = blankImage(QSize(200, 200));
        {
            // The picture has to be painted before dispose is called, and the recorded image keeps
            // the pixels afterwards.
            auto picture = prepareViewerTarnelDoorOverlayPicture(nullptr, plan, { measure }, {});
            QPainter painter(&recorded);
            picture->paint(painter);
            picture->dispose();
        }
        // The comparison leaves some room: a colour channel may differ by up to 24 levels at a
        // pixel.
        EXPECT_LE(maxChannelDifference(screen, recorded), 24);
    }
}

TEST(DoorOverlayPicture, DecodesASharedSvgOnceAndFreesEverything)
{
    DecodeCounter counter;
    Json door = markerJson("d1", "door", 0.3, 0.3);
    door["glyphSvg"] = kLeftHalfSvg;
    // A copy of the first door with another id and place but the same glyph text, so both doors
    // can share one decoded SVG.
    Json other = door;
    other["id"] = "d2";
    other["x"] = 0.7;
    const QList<ViewerTarnelDoor> markers{ ViewerTarnelDoor::fromJson(door),
        ViewerTarnelDoor::fromJson(other), marker("m1", "measure", 0.5, 0.8),
        marker("m2", "measure", 0.6, 0.8) };
    auto picture = prepareViewerTarnelDoorOverlayPicture(
        nullptr, QRectF(0, 0, 1000, 800), markers, {}, counter.decoder());
    // Four markers need two decodes, since both measures share the ruler just as both doors share
    // the glyph.
    EXPECT_EQ(counter.decoded, 2); // the door glyph and the ruler
    // The picture still exists at this point, so the decoded artwork is freed while preparing and
    // not when the picture is disposed of.
    EXPECT_EQ(counter.freed, 2);

    // A rectangle the caption layout rejects fails after decoding; nothing is kept.
    DecodeCounter failing;
    try {
        prepareViewerTarnelDoorOverlayPicture(
            nullptr, QRectF(0, 0, 0, 0), markers, {}, failing.decoder());
        FAIL() << "an empty plan was accepted";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Meje prikaza vrat niso veljavne."));
    }
    // The counts match the successful case: both SVGs were decoded before the layout threw, and
    // both were freed on the way out.
    EXPECT_EQ(failing.decoded, 2);
    EXPECT_EQ(failing.freed, 2);
}

TEST(DoorOverlayPicture, AWithdrawnDoorKeepsItsSquareAndCaption)
{
    Json door = markerJson("d1", "door", 0.5, 0.5, 0.3);
    door["doorSpec"] = { { "type", "glass" } };
    // The second argument lists withdrawn variants. With this door's alias there, its glyph is
    // left out, while passing no catalog below draws it.
    const auto catalog = installedCatalog({}, { tarnelDoorVariantAlias(door["doorSpec"]) });
    const QRectF plan(0, 0, 400, 400);
    const QList<ViewerTarnelDoor> markers{ ViewerTarnelDoor::fromJson(door) };
    QImage withdrawn =
        paintedPicture(*prepareViewerTarnelDoorOverlayPicture(catalog.get(), plan, markers, {}),
            plan.size().toSize());
    QImage drawn = paintedPicture(
        *prepareViewerTarnelDoorOverlayPicture(nullptr, plan, markers, {}), plan.size().toSize());
    // The layout is repeated here to find where the caption was painted. The result is keyed by
    // marker index, hence value(0) for the only door.
    const QRectF caption =
        layoutTarnelDoorMarkerCaptions(markers, viewerFloorPlanMarkerAnchors(markers, plan), plan)
            .value(0)
            .rect;
    // The caption's amber is there in both; the glyph only when the variant is not withdrawn.
    const QPoint amber(int(caption.left()) + 5, int(caption.center().y()));
    EXPECT_EQ(withdrawn.pixel(amber), drawn.pixel(amber));
    EXPECT_GT(qRed(withdrawn.pixel(amber)), 180);
    EXPECT_LT(qBlue(withdrawn.pixel(amber)), 120);
    EXPECT_GT(maxChannelDifference(withdrawn, drawn), 100);
    // The faint square is still there.
    EXPECT_NE(withdrawn.pixel(200 - 40, 200 - 40), qRgb(255, 255, 255));
}

TEST(DoorOverlayPicture, UndecodableArtworkFallsBackToTheDoorsOwnGlyphUnturned)
{
    Json door = markerJson("d1", "door", 0.5, 0.5, 0.5);
    door["doorSpec"] = { { "type", "glass" } };
    door["rotation"] = 180;
    door["glyphSvg"] = kLeftHalfSvg;
    const QString catalogSvg = iconSvg(7);
    const auto catalog =
        installedCatalog({ { tarnelDoorVariantAlias(door["doorSpec"]), {}, catalogSvg } }, {});
    DecodeCounter counter;
    // The decoder turns down exactly the catalog's artwork, so the door's glyphSvg is the only
    // thing left to draw.
    counter.refuse = catalogSvg.toUtf8();
    const QRectF plan(0, 0, 400, 400);
    const QList<ViewerTarnelDoor> markers{ ViewerTarnelDoor::fromJson(door) };
    const QImage image = paintedPicture(
        *prepareViewerTarnelDoorOverlayPicture(catalog.get(), plan, markers, {}, counter.decoder()),
        QSize(400, 400));
    // The one decode counted is the door's own glyph; the refused artwork adds nothing.
    EXPECT_EQ(counter.decoded, 1);
    // The glyph's black half stays on the left.
    EXPECT_LT(qGray(image.pixel(200 - 40, 200)), 60);
    EXPECT_GT(qGray(image.pixel(200 + 40, 200)), 200);
}

} // namespace
