/*
 * Provides the decoder and bitmap for the thumbnail tests, built on Qt images and a vector.
 * Opening a photo decodes it whole into m_image; prepare then replaces that image with the scaled
 * and turned one, and copyPixels writes it to the canvas. The steps share m_image, so they have to
 * run in this order, with prepare called once per opened photo. The sink hands out its vector's
 * memory for drawing and can turn the result back into a QImage.
 */
#include "qt_photo_decoder.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cstring>

namespace korvane::testing {
namespace {

constexpr HResult kBadImage = thumbnail_result::fromBits(0x88982F60); // WINCODEC_ERR_BADIMAGE

// Transformations not listed, including none at all, count as orientation 1, meaning upright.
uint32_t exifFromQt(QImageIOHandler::Transformations transformation)
{
    switch (transformation) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

// The inverse of exifFromQt as Qt applies it: mirror and flip first, then a quarter turn.
QImage turned(const QImage &image, PhotoTransform transform)
{
    bool mirror = false;
    bool flip = false;
    bool quarter = false;
    switch (transform) {
    case PhotoTransform::None:
        return image;
    case PhotoTransform::FlipHorizontal:
        mirror = true;
        break;
    case PhotoTransform::Rotate180:
        mirror = flip = true;
        break;
    case PhotoTransform::FlipVertical:
        flip = true;
        break;
    case PhotoTransform::Rotate270FlipHorizontal: // EXIF 5
        flip = quarter = true;
        break;
    case PhotoTransform::Rotate90:
        quarter = true;
        break;
    case PhotoTransform::Rotate90FlipHorizontal: // EXIF 7
        mirror = quarter = true;
        break;
    case PhotoTransform::Rotate270:
        // Mirror and flip together make a half turn, and the quarter turn added to it gives 270
        // degrees.
        mirror = flip = quarter = true;
        break;
    }
    // The order matters, because a mirror after the quarter turn would act on the other axis. The
    // quarter turn also swaps the sides, so 256 × 192 becomes 192 × 256.
    QImage result = image.mirrored(mirror, flip);
    return quarter ? result.transformed(QTransform().rotate(90)) : result;
}

} // namespace

HResult QtPhotoDecoder::open(std::span<const uint8_t> photo, uint32_t &width, uint32_t &height)
{
    // The photo is decoded whole here, so its bytes need not be copied.
    QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char *>(photo.data()), static_cast<qsizetype>(photo.size()));
    QBuffer buffer(&bytes);
    return decode(buffer, width, height);
}

HResult QtPhotoDecoder::openArriving(
    const std::shared_ptr<ArrivingPhoto> &photo, uint32_t &width, uint32_t &height)
{
    // The device may be local because decode reads the whole image before returning.
    ArrivingPhotoDevice device(photo);
    return decode(device, width, height);
}

HResult QtPhotoDecoder::decode(QIODevice &device, uint32_t &width, uint32_t &height)
{
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // Qt must leave the pixels as stored and merely report the orientation; otherwise prepare
    // would turn the picture a second time.
    reader.setAutoTransform(false);
    m_orientation = exifFromQt(reader.transformation());
    m_image = reader.read();
    // On failure width and height are left unset.
    if (m_image.isNull()) {
        return kBadImage;
    }
    width = static_cast<uint32_t>(m_image.width());
    height = static_cast<uint32_t>(m_image.height());
    return thumbnail_result::Ok;
}

ArrivingPhotoDevice::ArrivingPhotoDevice(std::shared_ptr<ArrivingPhoto> photo)
    : m_photo(std::move(photo))
{
}

qint64 ArrivingPhotoDevice::size() const
{
    return static_cast<qint64>(m_photo->size());
}

qint64 ArrivingPhotoDevice::readData(char *data, qint64 maxSize)
{
    // The cap of 1 GiB keeps the count within 32 bits; a shorter read than requested is allowed
    // here, since the real count is returned.
    const auto count = static_cast<uint32_t>(std::min<qint64>(maxSize, 1 << 30));
    uint32_t read = 0;
    if (!m_photo->readAt(
            static_cast<uint64_t>(pos()), reinterpret_cast<uint8_t *>(data), count, read)) {
        return -1;
    }
    return read;
}

qint64 ArrivingPhotoDevice::writeData(const char *, qint64)
{
    return -1;
}

HResult QtPhotoDecoder::prepare(const ThumbnailPlan &plan)
{
    // Scaling comes before turning, so scaledWidth and scaledHeight refer to the stored picture
    // while the output size refers to the turned one. For a 400 × 300 photo with orientation 6
    // these are 256 × 192 and 192 × 256.
    QImage scaled = plan.needsScaling
        ? m_image.scaled(static_cast<int>(plan.scaledWidth), static_cast<int>(plan.scaledHeight),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : m_image;
    m_image = turned(scaled, plan.transform).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool sizeMatches = m_image.width() == static_cast<int>(plan.outputWidth)
        && m_image.height() == static_cast<int>(plan.outputHeight);
    return sizeMatches ? thumbnail_result::Ok : thumbnail_result::Unexpected;
}

HResult QtPhotoDecoder::copyPixels(const PixelCanvas &canvas)
{
    for (uint32_t row = 0; row < canvas.height; ++row) {
        // Copies row by row because the canvas stride and Qt's own row length may differ. Four
        // bytes per pixel rely on the format set in prepare.
        std::memcpy(canvas.pixels + row * canvas.stride,
            m_image.constScanLine(static_cast<int>(row)), size_t{ 4 } * canvas.width);
    }
    return thumbnail_result::Ok;
}

HResult VectorBitmapSink::create(
    uint32_t bitmapWidth, uint32_t bitmapHeight, uint8_t *&bitmapPixels)
{
    width = bitmapWidth;
    height = bitmapHeight;
    // Starting from size_t keeps the product from overflowing 32 bits. The pointer handed out
    // below is valid until the next create or discard.
    pixels.assign(size_t{ 4 } * width * height, 0);
    bitmapPixels = pixels.data();
    return thumbnail_result::Ok;
}

void VectorBitmapSink::discard()
{
    width = height = 0;
    // An empty vector is how the tests recognise that no bitmap was kept.
    pixels.clear();
}

QImage VectorBitmapSink::toImage() const
{
    // ARGB32 premultiplied is B, G, R, A in memory on little-endian machines, as the DIB is.
    QImage image(
        static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    for (uint32_t row = 0; row < height; ++row) {
        std::memcpy(image.scanLine(static_cast<int>(row)),
            pixels.data() + size_t{ 4 } * width * row, size_t{ 4 } * width);
    }
    return image;
}

} // namespace korvane::testing
