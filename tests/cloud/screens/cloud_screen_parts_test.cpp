/*
 * Checks that a cloud heading enlarges the application font by about 15 percent, whether it is
 * sized in points or in pixels.
 */
#include "cloud/screens/cloud_screen_parts.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::cloud_screen_parts_test {

// Restores the application's font when the test ends.
struct AppFontScope
{
    // The member saved is initialised before this body runs, so it holds the font from before the
    // change.
    explicit AppFontScope(const QFont &font) { QApplication::setFont(font); }
    ~AppFontScope() { QApplication::setFont(saved); }
    QFont saved = QApplication::font();
};

TEST(CloudScreenParts, HeadingsGrowTheFontInTheUnitItIsSizedIn)
{
    QFont points = QApplication::font();
    points.setPointSizeF(10);
    QFont pixels = QApplication::font();
    pixels.setPixelSize(14);
    {
        AppFontScope scope(points);
        const std::unique_ptr<QLabel> heading(cloudHeading(QStringLiteral("Naslov")));
        EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), 11.5);
        EXPECT_EQ(heading->font().weight(), QFont::DemiBold);
    }
    {
        AppFontScope scope(pixels);
        const std::unique_ptr<QLabel> heading(cloudHeading(QStringLiteral("Naslov")));
        // Pixel sizes are whole numbers: 14 × 1.15 = 16.1 becomes 16.
        EXPECT_EQ(heading->font().pixelSize(), 16);
        EXPECT_EQ(heading->font().weight(), QFont::DemiBold);
    }
}

} // namespace korvane::cloud_screen_parts_test
