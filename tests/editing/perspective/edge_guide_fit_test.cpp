/*
 * Checks that a hand-placed guide is moved onto a nearby edge, and that nothing is returned when
 * the edge is missing or unsuitable. edgeImage() draws a wall with one soft edge at a known place
 * and pixelSegment() turns pixel positions into a normalized guide. fitEdgeGuide() takes both, and
 * its answer is scaled back to pixels for comparison with the drawn edge.
 */
#include "editing/perspective/edge_guide_fit.h"

#include "editing/perspective/photo_decoder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvane {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

// A dark wall left of the line x = edgeX + (y - 400) * tan(tilt), light on the right, with
// the soft transition of a photographed edge; `fromY` and `toY` limit the edge to part of
// the height (plain light wall elsewhere).
AnalysisImage edgeImage(double edgeX, double tiltDegrees = 0, int fromY = 0, int toY = kHeight)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const double slope = std::tan(tiltDegrees * std::numbers::pi / 180);
    const double cosine = std::cos(tiltDegrees * std::numbers::pi / 180);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const bool hasEdge = y >= fromY && y < toY;
        for (int x = 0; x < kWidth; ++x) {
            // The horizontal offset from the tilted line times the cosine is the distance at right
            // angles, so the transition is equally wide at any tilt.
            const double distance = (x - edgeX - (y - 400) * slope) * cosine;
            // A logistic step: far left gives grey 60, the edge itself 135 and far right 210. At
            // 1.2 pixels right of the edge light is 0.73, so grey is 170.
            const double light = hasEdge ? 1 / (1 + std::exp(-distance / 1.2)) : 1;
            const int grey = int(std::lround(60 + 150 * light));
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return AnalysisImage{ kWidth, kHeight, packedRgbaBytes(image) };
}

NormalizedSegment pixelSegment(QPointF start, QPointF end)
{
    // Dividing by size - 1 puts the last pixel at exactly 1; the tests multiply by the same number
    // to get back.
    return { QPointF(start.x() / (kWidth - 1), start.y() / (kHeight - 1)),
        QPointF(end.x() / (kWidth - 1), end.y() / (kHeight - 1)) };
}

TEST(EdgeGuideFitTest, AGuideFivePixelsOffAnEdgeSnapsOntoIt)
{
    const AnalysisImage image = edgeImage(600);
    for (const double offset : { 5.0, -5.0 }) {
        SCOPED_TRACE(offset);
        const NormalizedSegment guide =
            pixelSegment(QPointF(600 + offset, 150), QPointF(600 + offset, 650));
        const auto snapped = fitEdgeGuide(image, guide);
        ASSERT_TRUE(snapped.has_value());
        // The tolerance of 1 pixel is well below the offset of 5, so a guide returned unmoved
        // fails.
        EXPECT_NEAR(snapped->start.x() * (kWidth - 1), 600, 1.0);
        EXPECT_NEAR(snapped->end.x() * (kWidth - 1), 600, 1.0);
        // The ends move across the guide only.
        EXPECT_DOUBLE_EQ(snapped->start.y(), guide.start.y());
        EXPECT_DOUBLE_EQ(snapped->end.y(), guide.end.y());
    }
}

TEST(EdgeGuideFitTest, FollowsASlightlyTiltedEdge)
{
    const AnalysisImage image = edgeImage(600, 6);
    const NormalizedSegment guide = pixelSegment(QPointF(600, 150), QPointF(600, 650));
    const auto snapped = fitEdgeGuide(image, guide);
    ASSERT_TRUE(snapped.has_value());
    const double slope = std::tan(6 * std::numbers::pi / 180);
    // The edge is at about x = 573.7 in row 150 and 626.3 in row 650. The upright guide misses
    // both by 26 pixels, so the fit has to turn it as well as shift it.
    EXPECT_NEAR(snapped->start.x() * (kWidth - 1), 600 + (150 - 400) * slope, 1.5);
    EXPECT_NEAR(snapped->end.x() * (kWidth - 1), 600 + (650 - 400) * slope, 1.5);
}

TEST(EdgeGuideFitTest, NoClearEdgeGivesNothing)
{
    QImage wall(kWidth, kHeight, QImage::Format_RGB32);
    wall.fill(QColor(200, 200, 200));
    const AnalysisImage plainWall{ kWidth, kHeight, packedRgbaBytes(wall) };
    struct Case
    {
        const char *name;
        AnalysisImage image;
        NormalizedSegment guide;
    };
    // The edge cases keep an edge near the guide and spoil one condition. The half edge covers
    // rows 150 to 399 of a guide that runs to 650; at 20 degrees the edge is 91 pixels away at the
    // guide's ends.
    const Case cases[] = {
        { "a plain wall", plainWall, pixelSegment(QPointF(600, 150), QPointF(600, 650)) },
        { "a guide of 30 pixels", edgeImage(600),
            pixelSegment(QPointF(602, 300), QPointF(602, 330)) },
        { "an edge along half the guide", edgeImage(600, 0, 0, 400),
            pixelSegment(QPointF(602, 150), QPointF(602, 650)) },
        { "an edge at 20 degrees to the guide", edgeImage(600, 20),
            pixelSegment(QPointF(600, 150), QPointF(600, 650)) },
        { "an image under 32 pixels", AnalysisImage{ 31, 31, QByteArray(31 * 31 * 4, char(0)) },
            NormalizedSegment{ QPointF(0.1, 0.1), QPointF(0.9, 0.9) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fitEdgeGuide(c.image, c.guide).has_value());
    }
}

} // namespace
} // namespace korvane
