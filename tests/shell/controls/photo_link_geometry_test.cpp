/*
 * Checks the arithmetic behind the line from a photo thumbnail to its marker, the dashes along it
 * and the preview card beside it. The path starts at the thumbnail and is cut at the marker's
 * circle, while the dashes are plain intervals along a given length. Expected values are literal,
 * so changing a gap, cap or size means changing them here.
 */
#include "shell/controls/photo_link_connector_painter.h"
#include "shell/controls/photo_link_connector_path.h"
#include "shell/controls/photo_link_hover_card_layout.h"

#include <QLineF>

#include <gtest/gtest.h>

namespace korvane {
namespace {

QPointF endOf(const QPainterPath &path)
{
    // The path must not be empty, since the index is the element count minus one.
    return path.elementAt(path.elementCount() - 1);
}

TEST(PhotoLinkConnectorPath, NothingWhenTheThumbnailLiesInsideTheMarker)
{
    struct Case
    {
        const char *name;
        QPointF end, start;
        qreal radius;
    };
    // (120, 100) is exactly 20 from the centre and still counts as inside; two equal points give
    // no path even with radius -4.
    const Case cases[] = {
        { "well inside", { 100, 100 }, { 105, 103 }, 20 },
        { "on the circle", { 100, 100 }, { 120, 100 }, 20 },
        { "same point, negative radius", { 50, 50 }, { 50, 50 }, -4 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(photoLinkConnectorPath(c.end, c.start, c.radius).isEmpty());
    }
}

TEST(PhotoLinkConnectorPath, HandlesFollowTheHorizontalDistanceUpTo220)
{
    struct Case
    {
        // The handle is 0.42 of dx, sign kept, and at most 220 long: 200 gives 84, while 530 would
        // give 222.6 and is capped.
        qreal dx;
        qreal handle;
    };
    // Radius 0 keeps (nearly) the whole curve, so its first control point is the handle's end.
    const Case cases[] = { { 600, 220 }, { 530, 220 }, { 200, 84 }, { -600, -220 }, { 0, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dx);
        const QPointF start(700, 300);
        const QPainterPath path = photoLinkConnectorPath(start + QPointF(c.dx, 150), start, 0);
        // A single cubic takes four elements: the start, two control points and the end.
        ASSERT_EQ(path.elementCount(), 4);
        const QPointF control = path.elementAt(1);
        EXPECT_NEAR(control.x() - start.x(), c.handle, 0.01);
        EXPECT_NEAR(control.y(), start.y(), 0.01);
    }
}

TEST(PhotoLinkConnectorPath, ALevelLineStopsAtTheMarkersEdge)
{
    const QPainterPath path = photoLinkConnectorPath({ 300, 100 }, { 0, 100 }, 20);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 100));
    EXPECT_NEAR(QLineF(endOf(path), QPointF(300, 100)).length(), 20, 0.01);
    EXPECT_NEAR(endOf(path).y(), 100, 0.01);
}

TEST(PhotoLinkConnectorPath, TheCutEndsOnTheCircleOfACurve)
{
    const QPointF end(640, 120);
    const QPainterPath path = photoLinkConnectorPath(end, { 40, 500 }, 18);
    EXPECT_NEAR(QLineF(endOf(path), end).length(), 18, 0.01);
}

TEST(PhotoLinkDashes, DashesMoveWithThePhase)
{
    struct Case
    {
        qreal length;
        qreal phase;
        QList<PhotoLinkDash> dashes;
    };
    // Dashes of 4 and gaps of 5 repeat every 9, and the phase shifts them by that share of 9. At
    // 0.75 the shift is 6.75, so the dash before it runs from -2.25 to 1.75 and is clipped to
    // start at 0.
    const Case cases[] = {
        { 30, 0, { { 0, 4 }, { 9, 13 }, { 18, 22 }, { 27, 30 } } },
        { 30, 0.5, { { 4.5, 8.5 }, { 13.5, 17.5 }, { 22.5, 26.5 } } },
        { 30, 0.75, { { 0, 1.75 }, { 6.75, 10.75 }, { 15.75, 19.75 }, { 24.75, 28.75 } } },
        { 3, 0.25, { { 2.25, 3 } } },
        { 0, 0.5, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " at " << c.phase);
        const QList<PhotoLinkDash> dashes = photoLinkDashes(c.length, c.phase);
        // Stops here on a wrong count, before the loop indexes past the shorter list.
        ASSERT_EQ(dashes.size(), c.dashes.size());
        for (qsizetype i = 0; i < dashes.size(); ++i) {
            EXPECT_NEAR(dashes[i].from, c.dashes[i].from, 1e-9) << i;
            EXPECT_NEAR(dashes[i].to, c.dashes[i].to, 1e-9) << i;
        }
    }
}

TEST(PhotoLinkConnectorPainter, RepaintsOnlyWhenAnInputChanges)
{
    const QColor blue(0x5D, 0x5F, 0xEF);
    const PhotoLinkConnectorPainter base(nullptr, blue, { 300, 200 }, { 10, 20 }, 12);
    EXPECT_FALSE(
        PhotoLinkConnectorPainter(nullptr, blue, { 300, 200 }, { 10, 20 }, 12).shouldRepaint(base));
    EXPECT_TRUE(
        PhotoLinkConnectorPainter(nullptr, blue, { 301, 200 }, { 10, 20 }, 12).shouldRepaint(base));
    EXPECT_TRUE(
        PhotoLinkConnectorPainter(nullptr, blue, { 300, 200 }, { 10, 21 }, 12).shouldRepaint(base));
    EXPECT_TRUE(
        PhotoLinkConnectorPainter(nullptr, blue, { 300, 200 }, { 10, 20 }, 13).shouldRepaint(base));
    EXPECT_TRUE(PhotoLinkConnectorPainter(nullptr, Qt::red, { 300, 200 }, { 10, 20 }, 12)
                    .shouldRepaint(base));
}

TEST(PhotoLinkHoverCardLayout, PlacesTheCardBesideTheAnchorAndInsideTheArea)
{
    struct Case
    {
        const char *name;
        QRectF bounds;
        QPointF anchor;
        QRectF card;
        qreal thumbnailHeight;
    };
    // The card stands 26 to the right of and above the anchor: 500 + 26 = 526, 300 - 26 - 210 =
    // 64. It flips where that does not fit: 900 - 26 - 248 = 626, 100 + 26 = 126.
    const Case cases[] = {
        { "above right", { 0, 0, 1000, 600 }, { 500, 300 }, { 526, 64, 248, 210 }, 172 },
        { "near the right edge", { 0, 0, 1000, 600 }, { 900, 300 }, { 626, 64, 248, 210 }, 172 },
        { "near the top edge", { 0, 0, 1000, 600 }, { 500, 100 }, { 526, 126, 248, 210 }, 172 },
        { "top right corner", { 0, 0, 1000, 600 }, { 990, 10 }, { 716, 36, 248, 210 }, 172 },
        { "bottom left corner", { 0, 0, 1000, 600 }, { 2, 590 }, { 28, 354, 248, 210 }, 172 },
        { "narrow area", { 0, 0, 100, 600 }, { 50, 300 }, { 12, 64, 80, 210 }, 172 },
        { "low area", { 0, 0, 800, 100 }, { 400, 50 }, { 426, 12, 248, 86 }, 48 },
        { "offset bounds", { 200, 100, 400, 300 }, { 300, 300 }, { 326, 178, 248, 210 }, 172 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // When neither above nor below fits, as in the offset bounds, the card is held 12 from the
        // bottom edge: 400 - 12 - 210 = 178.
        const PhotoLinkHoverCardLayout layout = layoutPhotoLinkHoverCard(c.bounds, c.anchor);
        EXPECT_EQ(layout.card, c.card);
        EXPECT_EQ(layout.thumbnailHeight, c.thumbnailHeight);
        EXPECT_EQ(layout.thumbnailRect().height(), layout.thumbnailHeight);
    }
}

} // namespace
} // namespace korvane
