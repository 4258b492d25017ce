#pragma once

#include "thumbnail/thumbnail_photo.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace korvane::testing {

// Stands in for the imaging component in tests: decodes with Qt, scales smoothly in the
// stored orientation, then turns as the EXIF orientation asks.
class QtPhotoDecoder final : public ThumbnailPhotoDecoder
{
public:
    HResult open(std::span<const uint8_t> photo, uint32_t &width, uint32_t &height) override;
    uint32_t exifOrientation() override { return m_orientation; }
    HResult prepare(const ThumbnailPlan &plan) override;
    HResult copyPixels(const PixelCanvas &canvas) override;

private:
    QByteArray m_bytes;
    QImage m_image;
    uint32_t m_orientation = 1;
};

// Keeps the thumbnail in memory, as the DIB section does on Windows.
class VectorBitmapSink final : public ThumbnailBitmapSink
{
public:
    HResult create(uint32_t width, uint32_t height, uint8_t *&pixels) override;
    void discard() override;

    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    QImage toImage() const;
};

} // namespace korvane::testing
