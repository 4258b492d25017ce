/*
 * Checks line detection on drawn images whose edges are known. linesOf() runs the two stages in
 * their order: strongEdgePixels() picks the pixels and houghLines() turns them into weighted
 * lines. The tests then compare where the lines cross a chosen row or column with the drawing. The
 * threshold and the angle bands are also tested on their own, without an image.
 */
#include "editing/perspective/edge_lines.h"

#include "editing/perspective/perspective_fixtures.h"
#include "editing/perspective/photo_decoder.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvane {
namespace {

AnalysisImage analysisImageOf(const QImage &image)
{
    return AnalysisImage{ image.width(), image.height(), packedRgbaBytes(image) };
}

std::vector<DetectedLine> linesOf(const QImage &image)
{
    const AnalysisImage analysis = analysisImageOf(image);
    const auto strong = strongEdgePixels(analysis, false);
    // No strong pixels means no lines, so callers can loop over the result without a check.
    if (!strong) {
        return {};
    }
    return houghLines(*strong, analysis.width, analysis.height, false);
}

// Where a near-vertical line crosses row y, or a near-horizontal one column x.
double crossingX(const DetectedLine &line, double y)
{
    // Solves a * x + b * y + c = 0 for x. It divides by a, so it suits lines far from horizontal;
    // crossingY() divides by b and is its counterpart.
    return -(line.b * y + line.c) / line.a;
}
double crossingY(const DetectedLine &line, double x)
{
    return -(line.a * x + line.c) / line.b;
}

TEST(EdgeLinesTest, FindsTheFourSidesOfAnUprightPanel)
{
    const QImage photo = testing::quadPhoto(
        400, 300, { QPointF(100, 80), QPointF(300, 80), QPointF(300, 220), QPointF(100, 220) });
    const std::vector<DetectedLine> lines = linesOf(photo);

    std::vector<double> verticalXs;
    std::vector<double> horizontalYs;
    for (const DetectedLine &line : lines) {
        if (line.isVerticalCandidate()) {
            // Row 150 is the middle of the panel, where a small error in the angle shifts the
            // crossing least.
            verticalXs.push_back(crossingX(line, 150));
        } else if (line.isHorizontalCandidate()) {
            horizontalYs.push_back(crossingY(line, 200));
        }
    }
    std::sort(verticalXs.begin(), verticalXs.end());
    std::sort(horizontalYs.begin(), horizontalYs.end());
    // Fatal, because the elements are indexed below.
    ASSERT_EQ(verticalXs.size(), 2u);
    ASSERT_EQ(horizontalYs.size(), 2u);
    EXPECT_NEAR(verticalXs[0], 100, 3);
    EXPECT_NEAR(verticalXs[1], 300, 3);
    EXPECT_NEAR(horizontalYs[0], 80, 3);
    EXPECT_NEAR(horizontalYs[1], 220, 3);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i - 1].weight, lines[i].weight) << "strongest first";
    }
}

TEST(EdgeLinesTest, TwoEdgesSixPixelsApartAreOneLine)
{
    // A narrow light stripe: its two edges are parallel and 6 px apart.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(40, 40, 40));
    // The temporary painter ends with this statement, so the drawing is complete before the image
    // is read.
    QPainter(&photo).fillRect(QRect(200, 0, 6, 300), QColor(230, 230, 230));

    int nearStripe = 0;
    for (const DetectedLine &line : linesOf(photo)) {
        // The stripe's centre is 203 and its edges are near 200 and 206, so both fall within the
        // 12 pixels and would count as two if they were not merged.
        if (line.isVerticalCandidate() && std::abs(crossingX(line, 150) - 203) < 12) {
            ++nearStripe;
        }
    }
    EXPECT_EQ(nearStripe, 1);
}

TEST(EdgeLinesTest, ShortEdgesAreNotLines)
{
    // A strong horizontal edge 60 px long is under 17 % of a 400 px wide image.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(40, 40, 40));
    QPainter(&photo).fillRect(QRect(170, 100, 60, 100), QColor(230, 230, 230));

    for (const DetectedLine &line : linesOf(photo)) {
        // The block's 100-pixel sides may still be found as verticals, so only horizontal lines
        // are ruled out.
        EXPECT_FALSE(line.isHorizontalCandidate()) << "y = " << crossingY(line, 200);
    }
}

TEST(EdgeLinesTest, AUniformImageHasNoEdges)
{
    QImage photo(200, 150, QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    EXPECT_FALSE(strongEdgePixels(analysisImageOf(photo), false).has_value());
}

TEST(EdgeLinesTest, ThresholdFollowsTheHistogramWithinItsClamp)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, int>> bins; // bin, count
        double fraction;
        int expected;
    };
    // With counts 50, 30 and 20, the fraction 0.8 needs 80 of 100, reached at bin 60; 0.83 needs
    // 83, reached at bin 70. In the second case bin 10 already holds 900 of 1000, and the result
    // is raised to 38.
    const Case cases[] = {
        { "all counts in bin 200 clamp to 150", { { 200, 1000 } }, 0.8, 150 },
        { "a low percentile clamps to 38", { { 10, 900 }, { 90, 100 } }, 0.8, 38 },
        { "the first bin reaching the target", { { 50, 50 }, { 60, 30 }, { 70, 20 } }, 0.8, 60 },
        { "the ultra-wide fraction reaches further", { { 50, 50 }, { 60, 30 }, { 70, 20 } }, 0.83,
            70 },
        { "an empty histogram gives the first bin", {}, 0.8, 38 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> histogram(256, 0);
        for (const auto &[bin, count] : c.bins) {
            histogram[size_t(bin)] = count;
        }
        EXPECT_EQ(percentileThreshold(histogram, c.fraction), c.expected);
    }
}

TEST(EdgeLinesTest, LineFamiliesFollowTheirAngleBands)
{
    struct Case
    {
        double degrees;
        bool vertical;
        bool horizontal;
    };
    // Verticals reach at least 37.5 degrees either side of 90, and 38.5 is too far. Horizontals
    // reach at least 33.5 degrees from level, and 35 is too far. Angles between the bands, such as
    // 51.5 and 35, belong to neither family.
    const Case cases[] = { { 90, true, false }, { 52.5, true, false }, { 51.5, false, false },
        { 35, false, false }, { 33.5, false, true }, { 0, false, true }, { 146.5, false, true },
        { 127.5, true, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        DetectedLine line;
        line.angle = c.degrees * std::numbers::pi / 180;
        EXPECT_EQ(line.isVerticalCandidate(), c.vertical);
        EXPECT_EQ(line.isHorizontalCandidate(), c.horizontal);
    }
}

} // namespace
} // namespace korvane
