/*
 * Checks that PhotoDecoder measures and scales photos as they are displayed, that packed RGBA
 * output is free of row padding, and that unreadable bytes give an invalid size and a null image.
 */
#include "editing/perspective/photo_decoder.h"

#include "editing/perspective/perspective_fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(PhotoDecoderTest, QuarterTurnedPhotosAreSizedAndScaledAsDisplayed)
{
    // Stored 80 x 40 with a red left quarter; orientation 6 shows it 40 x 80, red on top.
    QImage stored(80, 40, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 20; ++x) {
            stored.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    testing::ExifFields fields;
    fields.orientation = 6;
    const QByteArray jpeg = testing::jpegWithExif(stored, fields);

    PhotoDecoder decoder(jpeg);
    EXPECT_EQ(decoder.displayedSize(), QSize(40, 80));
    // The requested size is in displayed orientation. The 20 red columns of 80 become the top 20
    // of 80 rows, which is the top 10 of 40 here, so row 3 is red and row 36 white. The colour
    // limits leave room for JPEG loss.
    const QImage scaled = decoder.read(QSize(20, 40));
    ASSERT_EQ(scaled.size(), QSize(20, 40));
    EXPECT_GT(qRed(scaled.pixel(10, 3)), 200);
    EXPECT_LT(qGreen(scaled.pixel(10, 3)), 80);
    EXPECT_GT(qGreen(scaled.pixel(10, 36)), 200);
}

TEST(PhotoDecoderTest, PackedRgbaBytesHaveNoRowPadding)
{
    QImage image(3, 2, QImage::Format_RGB888); // 9-byte rows, padded to 12 in memory
    image.fill(QColor(10, 20, 30));
    image.setPixel(2, 1, qRgb(200, 100, 50));
    const QByteArray rgba = packedRgbaBytes(image);
    ASSERT_EQ(rgba.size(), 3 * 2 * 4);
    EXPECT_EQ(quint8(rgba[0]), 10);
    EXPECT_EQ(quint8(rgba[3]), 255);
    // Pixel (2, 1) starts at (1 * 3 + 2) * 4 = 20.
    EXPECT_EQ(quint8(rgba[20]), 200);
    EXPECT_EQ(quint8(rgba[21]), 100);
    EXPECT_EQ(quint8(rgba[22]), 50);
}

TEST(PhotoDecoderTest, UnreadableBytesGiveNoSizeAndNoImage)
{
    PhotoDecoder decoder(QByteArray("nothing to see"));
    EXPECT_FALSE(decoder.displayedSize().isValid());
    EXPECT_TRUE(decoder.read().isNull());
}

} // namespace
} // namespace korvane
