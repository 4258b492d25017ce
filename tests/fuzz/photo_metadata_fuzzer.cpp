// libFuzzer target over the EXIF reader: the input as a whole JPEG, and the input as the TIFF
// block of an EXIF segment, so mutations reach the directories without first having to keep
// the JPEG's segment lengths right.

#include "model/photo_metadata.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

using namespace korvane;

// The largest TIFF block one APP1 segment holds: its 16-bit length counts itself and "Exif\0\0".
constexpr size_t kMaxTiffBytes = 0xFFFF - 2 - 6;

void readMetadata(QByteArrayView jpeg)
{
    const ViewerPhotoMetadata metadata =
        ViewerPhotoMetadata::fromImageBytes(jpeg, QStringLiteral("image/jpeg"));
    metadata.deviceLabel();
    metadata.lensLabel();
}

QByteArray jpegAround(QByteArrayView tiff)
{
    const qsizetype length = tiff.size() + 2 + 6;
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    jpeg += char((length >> 8) & 0xFF);
    jpeg += char(length & 0xFF);
    jpeg += QByteArray("Exif\0\0", 6);
    jpeg += tiff;
    jpeg += QByteArray("\xFF\xDA\x00\x02\xFF\xD9", 6);
    return jpeg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readMetadata(bytes);
    if (size <= kMaxTiffBytes) {
        readMetadata(jpegAround(bytes));
    }
    return 0;
}
