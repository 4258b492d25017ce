#pragma once

#include "thumbnail/thumbnail_photo.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <memory>
#include <vector>

namespace korvane::testing {

// Stands in for the imaging component in tests: decodes with Qt, scales smoothly in the
// stored orientation, then turns as the EXIF orientation asks.
class QtPhotoDecoder final : public ThumbnailPhotoDecoder
{
public:
    HResult open(std::span<const uint8_t> photo, uint32_t &width, uint32_t &height) override;
    // Reads the photo as it arrives, as the imaging component reads its stream.
    HResult openArriving(
        const std::shared_ptr<ArrivingPhoto> &photo, uint32_t &width, uint32_t &height) override;
    uint32_t exifOrientation() override { return m_orientation; }
    HResult prepare(const ThumbnailPlan &plan) override;
    HResult copyPixels(const PixelCanvas &canvas) override;

private:
    HResult decode(QIODevice &device, uint32_t &width, uint32_t &height);

    QImage m_image;
    uint32_t m_orientation = 1;
};

// A photo still being inflated, read as a device: a read waits for its bytes to arrive and
// fails when they never will.
class ArrivingPhotoDevice final : public QIODevice
{
public:
    explicit ArrivingPhotoDevice(std::shared_ptr<ArrivingPhoto> photo);
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    std::shared_ptr<ArrivingPhoto> m_photo;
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
