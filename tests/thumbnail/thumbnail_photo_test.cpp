/*
 * Checks the arithmetic that turns a photo's stored size and EXIF orientation into a thumbnail
 * plan, with no image involved. orientationTransform is tested over its whole table first, then
 * planThumbnail, whose expected plans include those transforms.
 */
#include "thumbnail/thumbnail_photo.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ThumbnailPhotoTest, OrientationTable)
{
    // The flag is true for 5 to 8, the orientations that swap width and height. 0 and 9 lie
    // outside the EXIF range and leave the photo as it is.
    const std::vector<std::pair<uint32_t, OrientationTransform>> table = {
        { 0, { PhotoTransform::None, false } },
        { 1, { PhotoTransform::None, false } },
        { 2, { PhotoTransform::FlipHorizontal, false } },
        { 3, { PhotoTransform::Rotate180, false } },
        { 4, { PhotoTransform::FlipVertical, false } },
        { 5, { PhotoTransform::Rotate270FlipHorizontal, true } },
        { 6, { PhotoTransform::Rotate90, true } },
        { 7, { PhotoTransform::Rotate90FlipHorizontal, true } },
        { 8, { PhotoTransform::Rotate270, true } },
        { 9, { PhotoTransform::None, false } },
    };
    for (const auto &[orientation, transform] : table) {
        EXPECT_EQ(orientationTransform(orientation), transform) << orientation;
    }
    EXPECT_EQ(static_cast<uint32_t>(PhotoTransform::Rotate270FlipHorizontal), 11u);
}

TEST(ThumbnailPhotoTest, FitsWithoutEnlarging)
{
    struct Case
    {
        uint32_t width, height, orientation, size;
        ThumbnailPlan plan;
    };
    // A plan gives the upright size, then the size before turning. 4000 x 3000 at 256 scales to
    // 256 x 192 and turns to 192 x 256. 10 * 256 / 10000 is below 1, so the short side is held at
    // 1.
    const std::vector<Case> cases = {
        { 4000, 3000, 6, 256, { 192, 256, 256, 192, true, PhotoTransform::Rotate90 } },
        { 10000, 10, 1, 256, { 256, 1, 256, 1, true, PhotoTransform::None } },
        { 100, 80, 1, 256, { 100, 80, 100, 80, false, PhotoTransform::None } },
        { 100, 80, 8, 256, { 80, 100, 100, 80, false, PhotoTransform::Rotate270 } },
        { 4000, 3000, 1, 4096, { 4000, 3000, 4000, 3000, false, PhotoTransform::None } },
        { 3000, 2000, 3, 1, { 1, 1, 1, 1, true, PhotoTransform::Rotate180 } },
    };
    for (const Case &fit : cases) {
        SCOPED_TRACE(std::to_string(fit.width) + "x" + std::to_string(fit.height) + " @"
            + std::to_string(fit.size));
        EXPECT_EQ(planThumbnail(fit.width, fit.height, fit.orientation, fit.size), fit.plan);
    }
}

} // namespace
} // namespace korvane
