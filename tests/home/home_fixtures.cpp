#include "home_fixtures.h"

#include <QBuffer>
#include <QImage>

namespace korvane::home_testing {

QByteArray jpegOf(const QColor &colour, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace korvane::home_testing
