/*
 * Checks what is learnt from a photo's header before any pixels are decoded, and how the decoder
 * acts on it: the declared size decides between decoding, shrinking and refusing, and the EXIF
 * orientation decides how the result is turned. The inputs are tiny images whose headers are
 * patched, so huge photos cost no memory to make.
 */
#include "cloud/previews/preview_test_images.h"

#include "cloud/previews/preview_photo_decoding.h"

#include <gtest/gtest.h>

namespace korvane::preview_photo_decoding_test {

using namespace korvane::testing;

TEST(PreviewPhotoDecoding, ReadsTheSizeFromTheHeaderAlone)
{
    const QByteArray jpeg = jpegOf(solidImage({ 32, 16 }, Qt::red));
    const std::optional<PreviewPhotoHeader> header =
        readPreviewPhotoHeader(jpegDeclaring(jpeg, { 16000, 16000 }));
    ASSERT_TRUE(header.has_value());
    EXPECT_TRUE(header->isJpeg);
    EXPECT_EQ(header->storedSize, QSize(16000, 16000));
    EXPECT_FALSE(header->isWithinPixelLimit());
    EXPECT_EQ(
        readPreviewPhotoHeader(pngOf(solidImage({ 7, 5 }, Qt::red)))->storedSize, QSize(7, 5));
    EXPECT_FALSE(readPreviewPhotoHeader(QByteArray("plain text")).has_value());
}

TEST(PreviewPhotoDecoding, ShrinksOversizeJpegsInTheDecoderOrRefusesThem)
{
    // Just over the limit declared: half of each side fits. The data behind the header is far
    // too short, which the lenient decoder fills in.
    const QByteArray oversize =
        jpegDeclaring(jpegOf(solidImage({ 32, 16 }, Qt::red)), { 12000, 10500 });
    // 12000 × 10500 is 126 million pixels; half of each side leaves 31.5 million.
    const QImage shrunk = decodePreviewPhoto(oversize, OversizePhotos::shrinkJpeg);
    EXPECT_EQ(shrunk.size(), QSize(6000, 5250));
    EXPECT_TRUE(decodePreviewPhoto(oversize, OversizePhotos::refuse).isNull());
}

TEST(PreviewPhotoDecoding, TurnsJpegsUprightByTheirOrientation)
{
    const QByteArray stored = jpegOf(solidImage({ 40, 20 }, Qt::blue));
    const struct
    {
        // Orientations 5 to 8 include a quarter turn and so swap width and height; 1 and 3 keep
        // them.
        quint16 orientation;
        QSize size;
    } rows[] = { { 1, { 40, 20 } }, { 3, { 40, 20 } }, { 5, { 20, 40 } }, { 6, { 20, 40 } },
        { 8, { 20, 40 } } };
    for (const auto &row : rows) {
        const QImage image = decodePreviewPhoto(
            withExifOrientation(stored, row.orientation), OversizePhotos::refuse);
        EXPECT_EQ(image.size(), row.size) << row.orientation;
    }
}

} // namespace korvane::preview_photo_decoding_test
