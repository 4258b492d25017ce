#pragma once

#include "arriving_photo.h"
#include "sketch_raster.h"
#include "thumbnail_result.h"

#include <cstdint>
#include <memory>
#include <span>

namespace korvane {

// Turns of the photo, with the values of the imaging component's WICBitmapTransformOptions.
enum class PhotoTransform : uint32_t {
    None = 0,
    Rotate90 = 1,
    Rotate180 = 2,
    Rotate270 = 3,
    FlipHorizontal = 8,
    Rotate90FlipHorizontal = 9,
    Rotate270FlipHorizontal = 11,
    FlipVertical = 16,
};

struct OrientationTransform
{
    PhotoTransform transform = PhotoTransform::None;
    bool swapsSides = false;

    bool operator==(const OrientationTransform &) const = default;
};

// EXIF orientation (tag 274) to the transform that makes the photo upright; 1 and any value
// outside 1..8 need none.
OrientationTransform orientationTransform(uint32_t exifOrientation);

// How one photo becomes the thumbnail: scaled in its stored orientation first (so only the
// small image is turned and converted), then turned upright.
struct ThumbnailPlan
{
    uint32_t outputWidth = 0; // upright, as handed out
    uint32_t outputHeight = 0;
    uint32_t scaledWidth = 0; // in the stored orientation
    uint32_t scaledHeight = 0;
    bool needsScaling = false; // false when the photo already has the scaled size
    PhotoTransform transform = PhotoTransform::None;

    bool operator==(const ThumbnailPlan &) const = default;
};

// Fits the upright photo into requestedSize × requestedSize; photos are never enlarged.
ThumbnailPlan planThumbnail(
    uint32_t storedWidth, uint32_t storedHeight, uint32_t exifOrientation, uint32_t requestedSize);

// Decodes one photo for one thumbnail. The Windows form uses the imaging component; tests use
// a decoder of their own. Calls come in the order of the members.
class ThumbnailPhotoDecoder
{
public:
    virtual ~ThumbnailPhotoDecoder() = default;

    // Opens the first frame and reports its stored size.
    virtual HResult open(std::span<const uint8_t> photo, uint32_t &width, uint32_t &height) = 0;
    // The same for a photo still being inflated: a decoder that reads it as it arrives decodes
    // beside the inflation. This form waits for the whole photo and opens it as `open` does;
    // InvalidPackage when it does not arrive sound.
    virtual HResult openArriving(
        const std::shared_ptr<ArrivingPhoto> &photo, uint32_t &width, uint32_t &height);
    // The EXIF orientation the photo states, 1 when it states none usable.
    virtual uint32_t exifOrientation() = 0;
    // Prepares scaling (when needed), turning and conversion to premultiplied BGRA.
    virtual HResult prepare(const ThumbnailPlan &plan) = 0;
    // Copies the prepared image, outputWidth × outputHeight, into the canvas.
    virtual HResult copyPixels(const PixelCanvas &canvas) = 0;
};

// Where the thumbnail's pixels live: a DIB section on Windows, a vector in tests.
class ThumbnailBitmapSink
{
public:
    virtual ~ThumbnailBitmapSink() = default;

    // Makes a top-down premultiplied BGRA bitmap with rows of exactly 4 × width bytes.
    virtual HResult create(uint32_t width, uint32_t height, uint8_t *&pixels) = 0;
    // Drops the bitmap made by create after a later step failed.
    virtual void discard() = 0;
};

// Decodes, scales, turns and converts the photo into the sink and draws the strokes over it.
HResult decodeThumbnailPhoto(ThumbnailPhotoDecoder &decoder, std::span<const uint8_t> photo,
    uint32_t requestedSize, std::span<const SketchStroke> strokes, ThumbnailBitmapSink &sink);
// The same for a photo still being inflated. The caller checks how the inflation ended.
HResult decodeArrivingThumbnailPhoto(ThumbnailPhotoDecoder &decoder,
    const std::shared_ptr<ArrivingPhoto> &photo, uint32_t requestedSize,
    std::span<const SketchStroke> strokes, ThumbnailBitmapSink &sink);

} // namespace korvane
