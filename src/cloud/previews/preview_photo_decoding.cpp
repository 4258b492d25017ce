/*
 * Turns photo bytes into upright pixels, choosing the decoder by the leading bytes. The header is
 * read first, so the pixel limit is applied before any pixels are decoded. JPEGs go through
 * libjpeg, shrunk if the caller allows it, and are turned here by their EXIF orientation; other
 * formats go through Qt's reader, which does the turning itself. A JPEG within the limit that
 * libjpeg does not decode gets a second try with Qt's reader.
 */
#include "cloud/previews/preview_photo_decoding.h"

#include "cloud/previews/preview_jpeg.h"
#include "model/exif_block.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

namespace korvane {

namespace {

constexpr quint16 kExifOrientationTag = 0x0112;

// The third byte is the start of the marker that follows the JPEG's start marker.
bool startsAsJpeg(const QByteArray &bytes)
{
    return bytes.size() >= 3 && static_cast<uchar>(bytes[0]) == 0xFF
        && static_cast<uchar>(bytes[1]) == 0xD8 && static_cast<uchar>(bytes[2]) == 0xFF;
}

// EXIF orientations 1 to 8 as Qt's transformations; others leave the pixels as stored.
QImageIOHandler::Transformations transformationForOrientation(qint64 orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImage applyTransformation(const QImage &image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone) {
        return image;
    }
    // Mirror and flip come first, the quarter turn clockwise after them.
    QImage result = image.mirrored((turn & QImageIOHandler::TransformationMirror) != 0,
        (turn & QImageIOHandler::TransformationFlip) != 0);
    // Qt's values are combined flags. Orientation 8, a turn by 270 degrees, has mirror, flip and
    // the quarter turn all set: the first two make 180 degrees and this step adds the other 90.
    if ((turn & QImageIOHandler::TransformationRotate90) != 0) {
        result = result.transformed(QTransform().rotate(90));
    }
    return result;
}

QImage decodeJpegPhoto(
    const QByteArray &bytes, const PreviewPhotoHeader &header, OversizePhotos oversize)
{
    int denominator = 1;
    // The denominator shrinks both sides, so the pixel count falls by its square. A photo of 20000
    // × 15000 has 300,000,000 pixels, over the limit; at 2 it has 75,000,000 and is decoded as
    // 10000 × 7500. The decoder's range ends at 8.
    while (header.pixelCount() / (qint64(denominator) * denominator) > kMaxPreviewPhotoPixels) {
        if (oversize == OversizePhotos::refuse || denominator == 8) {
            return {};
        }
        denominator *= 2;
    }
    const QImage stored = decodeJpegRgb(bytes, denominator);
    if (stored.isNull()) {
        return {};
    }
    qint64 orientation = 1;
    // decodeJpegRgb leaves the pixels as stored, so the orientation is taken from the original
    // bytes. A missing block, field or integer value counts as 1, upright.
    if (const std::optional<ExifBlock> exif = ExifBlock::fromJpeg(bytes)) {
        if (const ExifField *field = exif->mainField(kExifOrientationTag)) {
            orientation = field->integer().value_or(1);
        }
    }
    return applyTransformation(stored, transformationForOrientation(orientation));
}

QImage decodeOtherPhoto(const QByteArray &bytes)
{
    // QBuffer wants a non-const array; the copy shares its data with the original until one of
    // them is changed.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt applies the orientation during the read, so applyTransformation must not be used on this
    // path as well.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

std::optional<PreviewPhotoHeader> readPreviewPhotoHeader(const QByteArray &bytes)
{
    PreviewPhotoHeader header;
    if (startsAsJpeg(bytes)) {
        const std::optional<QSize> size = readJpegFrameSize(bytes);
        if (!size) {
            return std::nullopt;
        }
        header.isJpeg = true;
        header.storedSize = *size;
    } else {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        header.storedSize = reader.size();
        if (!reader.canRead() || !header.storedSize.isValid()) {
            return std::nullopt;
        }
    }
    // QSize counts a zero side as valid, so empty sizes need this test of their own.
    if (header.storedSize.width() < 1 || header.storedSize.height() < 1) {
        return std::nullopt;
    }
    return header;
}

QImage decodePreviewPhoto(const QByteArray &bytes, OversizePhotos oversize)
{
    const std::optional<PreviewPhotoHeader> header = readPreviewPhotoHeader(bytes);
    if (!header) {
        return {};
    }
    if (header->isJpeg) {
        // CMYK JPEGs are left to Qt's reader, which converts them.
        const QImage image = decodeJpegPhoto(bytes, *header, oversize);
        // Over the limit the result is final even when null: Qt's reader would decode the photo at
        // full size.
        if (!image.isNull() || !header->isWithinPixelLimit()) {
            return image;
        }
    } else if (!header->isWithinPixelLimit()) {
        return {};
    }
    return decodeOtherPhoto(bytes);
}

} // namespace korvane
