#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace korvane {

// Largest photo, in pixels, that preview and cover work decodes at full size (the covers'
// own limit): 120 MiPx, about 360 MiB once decoded to RGB.
inline constexpr qint64 kMaxPreviewPhotoPixels = 125'829'120;

// Which decoder the bytes' content names, and the stored size from their header, read
// without decoding the pixels; nullopt when no decoder recognises the bytes.
struct PreviewPhotoHeader
{
    bool isJpeg = false;
    QSize storedSize; // before the EXIF orientation is applied

    qint64 pixelCount() const { return qint64(storedSize.width()) * storedSize.height(); }
    bool isWithinPixelLimit() const { return pixelCount() <= kMaxPreviewPhotoPixels; }
};
std::optional<PreviewPhotoHeader> readPreviewPhotoHeader(const QByteArray &bytes);

enum class OversizePhotos {
    shrinkJpeg, // a JPEG over the limit is decoded scaled down by the DCT until it fits
    refuse, // the caller has refused oversize photos already; none is decoded
};

// Decodes by content (JPEG through libjpeg-turbo, PNG, WebP and what else Qt's image readers
// know) and turns the pixels upright by the photo's EXIF orientation. The result is
// Format_RGB888, or Format_RGBA8888_Premultiplied when the photo has alpha; a null image when
// the bytes do not decode or are over kMaxPreviewPhotoPixels and cannot be shrunk.
QImage decodePreviewPhoto(const QByteArray &bytes, OversizePhotos oversize);

} // namespace korvane
