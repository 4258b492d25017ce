/*
 * Decodes a photo held in memory through one QImageReader, converting between the stored
 * orientation and the displayed one wherever a size goes in or out. An allocation limit has to be
 * set before the read it should govern.
 */
#include "editing/perspective/photo_decoder.h"

#include <QImage>

#include <cstring>

namespace korvane {

PhotoDecoder::PhotoDecoder(const QByteArray &encodedBytes)
    : m_bytes(encodedBytes)
    , m_buffer(&m_bytes)
{
    // The reader pulls from m_buffer, which reads m_bytes; the members are declared in that order,
    // so the reader is destroyed first.
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    m_reader.setAutoTransform(true);
}

void PhotoDecoder::setAllocationLimitMiB(int megabytes)
{
    m_reader.setAllocationLimit(megabytes);
}

bool PhotoDecoder::isQuarterTurned()
{
    // Qt's flag for a 90 degree turn is also part of its 270 degree and mirrored quarter turns;
    // half turns lack it and keep width and height.
    return m_reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

QSize PhotoDecoder::displayedSize()
{
    const QSize stored = m_reader.size();
    if (!stored.isValid()) {
        return QSize();
    }
    return isQuarterTurned() ? stored.transposed() : stored;
}

QImage PhotoDecoder::read(QSize displayedTarget)
{
    if (displayedTarget.isValid()) {
        // The reader scales the stored image before it turns it upright.
        m_reader.setScaledSize(isQuarterTurned() ? displayedTarget.transposed() : displayedTarget);
    }
    QImage image;
    if (!m_reader.read(&image)) {
        return QImage();
    }
    return image;
}

QByteArray packedRgbaBytes(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Widened before multiplying, so a large image does not overflow int.
    const qsizetype rowBytes = qsizetype(rgba.width()) * 4;
    QByteArray bytes(rowBytes * rgba.height(), Qt::Uninitialized);
    for (int y = 0; y < rgba.height(); ++y) {
        std::memcpy(bytes.data() + rowBytes * y, rgba.constScanLine(y), size_t(rowBytes));
    }
    return bytes;
}

} // namespace korvane
