#include "model/source_image_size.h"

#include "base/failure.h"

#include <QBuffer>
#include <QImageReader>

namespace korvane {

QSize sourceImageSize(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        throw FormatException(QStringLiteral("The source photograph is empty."));
    }
    // The buffer reads the caller's bytes in place; reader and buffer go with this frame on
    // success and failure alike.
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid() || size.isEmpty()) {
        throw FormatException(QStringLiteral("The source photograph cannot be read."));
    }
    return size;
}

} // namespace korvane
