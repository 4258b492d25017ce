#include "floorplans/import/png_encoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace korvane {

QByteArray encodePng(const QImage &image)
{
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

} // namespace korvane
