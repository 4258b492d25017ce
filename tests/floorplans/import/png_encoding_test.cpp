#include "floorplans/import/png_encoding.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The level field of the zlib stream that starts the first IDAT chunk: the top two bits of its
// second byte, 0 for zlib's fastest levels and 2 for its default.
int zlibLevelField(const QByteArray &png)
{
    const qsizetype chunk = png.indexOf("IDAT");
    if (chunk < 0 || chunk + 6 > png.size()) {
        return -1;
    }
    return quint8(png.at(chunk + 5)) >> 6;
}

// A floor plan's kind of picture: a ground, lines and some smooth shading.
QImage plan()
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(0xF8, 0xF5, 0xEF));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x17, 0x20, 0x2B), 1.4));
    for (int i = 0; i < 40; ++i) {
        painter.drawLine(QPointF(8 * i, 0), QPointF(320 - 5 * i, 200));
    }
    painter.fillRect(QRect(20, 20, 80, 40), QColor(0xC0, 0xD0, 0xE0, 120));
    return image;
}

// Floor plans are written at zlib's fastest level, and every pixel comes back.
TEST(PngEncoding, WritesAtTheFastestLevelWithoutLosingAPixel)
{
    const QImage image = plan();
    const QByteArray png = encodePng(image);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_EQ(zlibLevelField(png), 0);
    EXPECT_LT(png.size(), image.sizeInBytes() / 2);
    EXPECT_TRUE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32) == image);
}

TEST(PngEncoding, NoImageGivesNoBytes)
{
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

} // namespace
} // namespace korvane
