/*
 * Decides which ids and which bytes can become a project cover. The JPEG check goes from cheap to
 * costly: length, end markers, the size in the header, then a full decode.
 */
#include "library/viewer_project_cover.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

namespace korvane {

bool isSafeViewerProjectCoverId(const QString &id)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._-]{1,160}$"));
    return id != u"." && id != u".." && safe.match(id).hasMatch();
}

bool isValidViewerProjectCoverJpeg(const QByteArray &bytes)
{
    // Four bytes are the least that let the opening and closing markers stand without sharing a
    // byte.
    if (bytes.size() < 4 || bytes.size() > kViewerProjectCoverMaximumBytes) {
        return false;
    }
    const auto byteAt = [&bytes](qsizetype index) { return quint8(bytes.at(index)); };
    if (byteAt(0) != 0xFF || byteAt(1) != 0xD8 || byteAt(bytes.size() - 2) != 0xFF
        || byteAt(bytes.size() - 1) != 0xD9) {
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    // Both size checks thus see the stored pixels, not a picture turned by its orientation tag.
    reader.setAutoTransform(false);
    // The header's size first: a wrong size is refused without decoding the pixels.
    if (reader.size() != QSize(kViewerProjectCoverWidth, kViewerProjectCoverHeight)) {
        return false;
    }
    const QImage image = reader.read();
    return !image.isNull()
        && image.size() == QSize(kViewerProjectCoverWidth, kViewerProjectCoverHeight);
}

} // namespace korvane
