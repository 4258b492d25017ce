#include "floorplans/import/png_encoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace korvane {

namespace {

// Qt's PNG writer takes its compression as 0 to 100 and hands zlib the level value × 9 / 91:
// 15 is level 1, zlib's fastest. A floor plan of a large drawing or page encodes in about a
// third of the time of the default level 6, for a file some percent larger.
constexpr int fastestPngCompression = 15;

} // namespace

QByteArray encodePng(const QImage &image)
{
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(fastestPngCompression);
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

} // namespace korvane
