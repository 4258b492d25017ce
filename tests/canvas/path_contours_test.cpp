/*
 * Splits small painter paths into contours and checks their lengths, their dashes and the parts
 * cut out of them. Positions are distances along the contour from its start, so each expected
 * value follows from the straight sides.
 */
#include "canvas/path_contours.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(PathContoursTest, MeasuresEachSubpathSeparately)
{
    QPainterPath path(QPointF(0, 0));
    path.lineTo(30, 0);
    path.lineTo(30, 40);
    // The rectangle starts a subpath of its own and returns to its first corner, so its four sides
    // of 10 give 40, while the open path counts only 30 + 40.
    path.addRect(QRectF(100, 100, 10, 10));
    const std::vector<PathContour> contours = pathContours(path);
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_FALSE(contours[0].isClosed);
    EXPECT_DOUBLE_EQ(contours[0].length, 70);
    EXPECT_TRUE(contours[1].isClosed);
    EXPECT_DOUBLE_EQ(contours[1].length, 40);
}

TEST(PathContoursTest, ClosedContourFitsWholePeriodsOfAtLeastFour)
{
    QPainterPath square;
    square.addRect(QRectF(0, 0, 10, 10)); // 40 long
    const PathContour contour = pathContours(square).front();
    // Only three whole periods of 12 fit into 40, so the minimum of four applies and the period
    // shrinks to 40 / 4 = 10.
    const auto dashes = contourDashes(contour, 12);
    ASSERT_EQ(dashes.size(), 4u);
    for (size_t i = 0; i < dashes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(dashes[i].first, 10.0 * i, 1e-9);
        EXPECT_NEAR(dashes[i].second - dashes[i].first, 10.0 * 7 / 12, 1e-9); // about 5.83
    }
}

TEST(PathContoursTest, OpenContourDashesAreCutAtItsEnd)
{
    QPainterPath path(QPointF(0, 0));
    path.lineTo(30, 0);
    const auto dashes = contourDashes(pathContours(path).front(), 12);
    // Dashes of 7 start at 0, 12 and 24; the last would reach 31 but the contour ends at 30.
    ASSERT_EQ(dashes.size(), 3u);
    EXPECT_DOUBLE_EQ(dashes[0].first, 0);
    EXPECT_DOUBLE_EQ(dashes[0].second, 7);
    EXPECT_DOUBLE_EQ(dashes[2].first, 24);
    EXPECT_DOUBLE_EQ(dashes[2].second, 30);
}

TEST(PathContoursTest, ExtractsPartsAcrossCorners)
{
    QPainterPath path(QPointF(0, 0));
    path.lineTo(10, 0);
    path.lineTo(10, 10);
    const PathContour contour = pathContours(path).front();
    const struct
    {
        double from;
        double to;
        QPolygonF expected;
    } cases[] = {
        { 2, 5, QPolygonF{ { 2, 0 }, { 5, 0 } } },
        { 5, 15, QPolygonF{ { 5, 0 }, { 10, 0 }, { 10, 5 } } },
        { -3, 30, QPolygonF{ { 0, 0 }, { 10, 0 }, { 10, 10 } } },
        { 7, 7, QPolygonF() },
    };
    // The range -3..30 is cut back to the whole contour, 0..20, and an empty range gives an empty
    // polygon.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        EXPECT_EQ(extractContourPart(contour, c.from, c.to), c.expected);
    }
}

} // namespace
} // namespace korvane
