/*
 * Checks the ultra-wide hint, which is read from the 35 mm focal length in a JPEG's EXIF segment.
 * Hand-built segments cover both byte orders, both value types, data cut off at each length and
 * directory offsets that point outside the file. Where the value is missing or cannot be reached,
 * the answer must be false.
 */
#include "editing/perspective/ultra_wide_hint.h"

#include "editing/perspective/perspective_fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

namespace korvane {
namespace {

QImage smallPhoto()
{
    return testing::noiseImage(32, 24);
}

TEST(UltraWideHintTest, ReadsTheFocalLengthInEitherByteOrder)
{
    struct Case
    {
        const char *name;
        bool bigEndian;
        std::optional<quint32> focal;
        quint16 type;
        bool expected;
    };
    // The limit lies between 18 and 19. A focal length of 0 is below it but must not count as
    // ultra-wide.
    const Case cases[] = {
        { "14 mm, little-endian", false, 14, 3, true },
        { "14 mm, big-endian", true, 14, 3, true },
        { "18 mm is still ultra-wide", true, 18, 3, true },
        { "19 mm is not", false, 19, 3, false },
        { "24 mm", true, 24, 3, false },
        { "0 means unknown", false, 0, 3, false },
        { "a LONG value, big-endian", true, 16, 4, true },
        { "a LONG value, little-endian", false, 16, 4, true },
        { "no focal length", false, std::nullopt, 3, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::ExifFields fields;
        fields.bigEndian = c.bigEndian;
        // The orientation entry comes first in the directory, so the reader has to step past it to
        // find the link to the EXIF directory.
        fields.orientation = 1;
        fields.focalLength35mm = c.focal;
        fields.focalLengthType = c.type;
        EXPECT_EQ(
            detectUltraWidePhotoHint(testing::jpegWithExif(smallPhoto(), fields)), c.expected);
    }
}

TEST(UltraWideHintTest, OtherPhotosGiveFalse)
{
    EXPECT_FALSE(detectUltraWidePhotoHint(testing::encodeImage(smallPhoto(), "jpeg")));
    EXPECT_FALSE(detectUltraWidePhotoHint(testing::encodeImage(smallPhoto(), "png")));
    EXPECT_FALSE(detectUltraWidePhotoHint(QByteArray()));
    EXPECT_FALSE(detectUltraWidePhotoHint(QByteArray("\xFF\xD8", 2)));
}

TEST(UltraWideHintTest, TruncatedDataGivesFalseUntilTheExifSegmentIsWhole)
{
    testing::ExifFields fields;
    fields.bigEndian = true;
    fields.focalLength35mm = 14;
    int segmentEnd = 0;
    const QByteArray jpeg = testing::jpegWithExif(smallPhoto(), fields, &segmentEnd);
    // With only the focal length set, the segment ends at byte 56. A prefix of 55 bytes must give
    // false and one of 56 true, although no image data has followed yet.
    for (int length = 0; length < segmentEnd + 8; ++length) {
        SCOPED_TRACE(length);
        // The walk needs four bytes beyond the segment's start to read its header.
        EXPECT_EQ(
            detectUltraWidePhotoHint(jpeg.left(length)), length >= segmentEnd && length >= 16);
    }
}

TEST(UltraWideHintTest, OffsetsPointingOutsideTheDataGiveFalse)
{
    testing::ExifFields fields;
    fields.focalLength35mm = 14;
    int segmentEnd = 0;
    QByteArray jpeg = testing::jpegWithExif(smallPhoto(), fields, &segmentEnd);
    // The first directory's offset sits at TIFF header + 4 (segment at 2, header at 12).
    for (const quint32 offset : { 0xFFFFFFF0u, 0x7FFFFFFFu, quint32(jpeg.size()) }) {
        SCOPED_TRACE(offset);
        QByteArray broken = jpeg;
        // The bytes go in lowest first because the fields default to little-endian. The first
        // offset would wrap if a base were added in 32 bits, the second is the largest signed
        // value, and the third, counted from the TIFF header at 12, ends up 12 bytes past the
        // data.
        broken[16] = char(offset);
        broken[17] = char(offset >> 8);
        broken[18] = char(offset >> 16);
        broken[19] = char(offset >> 24);
        EXPECT_FALSE(detectUltraWidePhotoHint(broken));
    }
}

} // namespace
} // namespace korvane
