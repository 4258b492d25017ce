/*
 * Checks how sketch labels are broken into lines and measured, mostly by comparison with
 * QFontMetricsF for the same font, so that few font-dependent sizes are written down as numbers.
 */
#include "canvas/sketch_text_layout.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(SketchTextLayoutTest, OneShortLine)
{
    const QFont font = sketchLabelFont(15, 700);
    const LaidOutText text = layoutSketchText(QStringLiteral("2.35 m"), font, 260, 3);
    EXPECT_EQ(text.lines, QStringList{ QStringLiteral("2.35 m") });
    EXPECT_DOUBLE_EQ(text.width, QFontMetricsF(font).horizontalAdvance(QStringLiteral("2.35 m")));
    EXPECT_DOUBLE_EQ(text.height, QFontMetricsF(font).height());
}

TEST(SketchTextLayoutTest, LineFeedsBreakLines)
{
    const LaidOutText text = layoutSketchText(
        QStringLiteral("Kuhinja\n12.35 m² · 14.20 m"), sketchLabelFont(13, 700), 260, 3);
    EXPECT_EQ(text.lines,
        QStringList({ QStringLiteral("Kuhinja"), QStringLiteral("12.35 m² · 14.20 m") }));
}

TEST(SketchTextLayoutTest, LongTextWrapsAndEndsInAnEllipsisAfterThreeLines)
{
    const QFont font = sketchLabelFont(14, 700);
    const QString longText = QStringLiteral("beseda ").repeated(60).trimmed();
    const LaidOutText text = layoutSketchText(longText, font, 120, 3);
    ASSERT_EQ(text.lines.size(), 3);
    EXPECT_TRUE(text.lines.back().endsWith(QChar(0x2026)));
    EXPECT_LE(text.width, 120);
    // More than half of the 120 limit must be used, so a layout that breaks far too early fails
    // although it keeps within the limit.
    EXPECT_GT(text.width, 60);
    const QFontMetricsF metrics(font);
    // The first line counts with its font height and the other two with the line spacing, so no
    // leading is added below the last line.
    EXPECT_DOUBLE_EQ(text.height, metrics.height() + 2 * metrics.lineSpacing());
}

TEST(SketchTextLayoutTest, SizesAreInLogicalPixels)
{
    const QFont font = sketchLabelFont(20, 400);
    // The window is 22 ± 8, so a size of 20 may give a height from 14 to 30.
    EXPECT_NEAR(QFontMetricsF(font).height(), 20 * 1.1, 20 * 0.4);
}

} // namespace
} // namespace korvane
