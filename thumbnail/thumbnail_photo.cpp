/*
 * Plans the size and turn of a thumbnail, then runs the decoder, the bitmap sink and the stroke
 * drawing in a fixed order. Both public decode functions go through decodePhoto and differ only in
 * how the photo is opened. The bitmap is created only after the decoder has accepted the plan, so
 * a failure before that leaves nothing to discard.
 */
#include "thumbnail_photo.h"

#include <algorithm>
#include <cmath>

namespace korvane {

// Values 5 to 8 include a quarter turn, so width and height change places. 1 and any value outside
// 2 to 8 leave the photo as stored.
OrientationTransform orientationTransform(uint32_t exifOrientation)
{
    switch (exifOrientation) {
    case 2:
        return { PhotoTransform::FlipHorizontal, false };
    case 3:
        return { PhotoTransform::Rotate180, false };
    case 4:
        return { PhotoTransform::FlipVertical, false };
    case 5:
        return { PhotoTransform::Rotate270FlipHorizontal, true };
    case 6:
        return { PhotoTransform::Rotate90, true };
    case 7:
        return { PhotoTransform::Rotate90FlipHorizontal, true };
    case 8:
        return { PhotoTransform::Rotate270, true };
    default:
        return { PhotoTransform::None, false };
    }
}

ThumbnailPlan planThumbnail(
    uint32_t storedWidth, uint32_t storedHeight, uint32_t exifOrientation, uint32_t requestedSize)
{
    const OrientationTransform orientation = orientationTransform(exifOrientation);
    const uint32_t uprightWidth = orientation.swapsSides ? storedHeight : storedWidth;
    const uint32_t uprightHeight = orientation.swapsSides ? storedWidth : storedHeight;
    // The cap at 1.0 keeps a photo smaller than the requested size from being enlarged.
    const double factor = std::min(static_cast<double>(requestedSize)
            / static_cast<double>(std::max(uprightWidth, uprightHeight)),
        1.0);

    ThumbnailPlan plan;
    // The cast cuts off fractions, so a very narrow photo could reach 0: 5000 x 10 at size 256
    // gives 10 * 0.0512 = 0.512, which is raised to 1.
    plan.outputWidth = std::max<uint32_t>(1, static_cast<uint32_t>(uprightWidth * factor));
    plan.outputHeight = std::max<uint32_t>(1, static_cast<uint32_t>(uprightHeight * factor));
    // Scaling comes before the turn, so this size is in the stored orientation. A stored 4096 x
    // 2048 with orientation 6 and size 256 gives an output of 128 x 256 and a scaled size of 256 x
    // 128.
    plan.scaledWidth = orientation.swapsSides ? plan.outputHeight : plan.outputWidth;
    plan.scaledHeight = orientation.swapsSides ? plan.outputWidth : plan.outputHeight;
    plan.needsScaling = plan.scaledWidth != storedWidth || plan.scaledHeight != storedHeight;
    plan.transform = orientation.transform;
    return plan;
}

namespace {

// Opens the photo with `open(width, height)`, then scales, turns and converts it into the sink
// and draws the strokes.
template <typename Open>
HResult decodePhoto(ThumbnailPhotoDecoder &decoder, size_t photoSize, uint32_t requestedSize,
    std::span<const SketchStroke> strokes, ThumbnailBitmapSink &sink, Open open)
{
    if (photoSize == 0 || requestedSize == 0) {
        return thumbnail_result::InvalidArgument;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    HResult result = open(width, height);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    if (width == 0 || height == 0) {
        return thumbnail_result::InvalidPackage;
    }
    // The orientation is asked for only after the open has succeeded.
    const ThumbnailPlan plan =
        planThumbnail(width, height, decoder.exifOrientation(), requestedSize);
    result = decoder.prepare(plan);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    uint8_t *pixels = nullptr;
    result = sink.create(plan.outputWidth, plan.outputHeight, pixels);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    // Rows are packed with no padding, 4 bytes per pixel. The size_t factor makes the product
    // size_t wide instead of 32 bits.
    const PixelCanvas canvas{ pixels, plan.outputWidth, plan.outputHeight,
        size_t{ 4 } * plan.outputWidth };
    result = decoder.copyPixels(canvas);
    if (thumbnail_result::failed(result)) {
        // From here on the sink holds a bitmap, so a failed copy has to give it up.
        sink.discard();
        return result;
    }
    // Drawn last, because copyPixels fills the canvas and the strokes blend over it.
    drawSketchStrokes(canvas, strokes);
    return thumbnail_result::Ok;
}

} // namespace

HResult ThumbnailPhotoDecoder::openArriving(
    const std::shared_ptr<ArrivingPhoto> &photo, uint32_t &width, uint32_t &height)
{
    // The bytes are opened only once the wait has reported success.
    if (!photo->waitForEnd()) {
        return thumbnail_result::InvalidPackage;
    }
    return open(photo->bytes(), width, height);
}

HResult decodeThumbnailPhoto(ThumbnailPhotoDecoder &decoder, std::span<const uint8_t> photo,
    uint32_t requestedSize, std::span<const SketchStroke> strokes, ThumbnailBitmapSink &sink)
{
    return decodePhoto(decoder, photo.size(), requestedSize, strokes, sink,
        [&](uint32_t &width, uint32_t &height) { return decoder.open(photo, width, height); });
}

HResult decodeArrivingThumbnailPhoto(ThumbnailPhotoDecoder &decoder,
    const std::shared_ptr<ArrivingPhoto> &photo, uint32_t requestedSize,
    std::span<const SketchStroke> strokes, ThumbnailBitmapSink &sink)
{
    // The size is asked for before the wait for the photo, so a size of 0 returns InvalidArgument
    // without waiting.
    return decodePhoto(decoder, photo->size(), requestedSize, strokes, sink,
        [&](uint32_t &width, uint32_t &height) {
            return decoder.openArriving(photo, width, height);
        });
}

} // namespace korvane
