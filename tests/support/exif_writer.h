#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// One field of a crafted EXIF directory.
struct ExifFieldSpec
{
    quint16 tag;
    quint16 type;
    quint32 count;
    std::string data; // value bytes, in the block's byte order
};

// Crafts EXIF blocks: TIFF header, IFD0, EXIF and GPS directories, then the value area.
class ExifWriter
{
public:
    explicit ExifWriter(bool bigEndian = false)
        : m_big(bigEndian)
    {
    }

    std::string u16(quint32 v) const;
    std::string u32(quint32 v) const;
    ExifFieldSpec ascii(quint16 tag, const std::string &text) const;
    ExifFieldSpec rationals(
        quint16 tag, const std::vector<std::pair<quint32, quint32>> &values) const;
    ExifFieldSpec shortValue(quint16 tag, quint16 value) const { return { tag, 3, 1, u16(value) }; }
    ExifFieldSpec byteValue(quint16 tag, quint8 value) const
    {
        return { tag, 1, 1, std::string(1, char(value)) };
    }

    // The pointers to the EXIF and GPS directories are added to IFD0 when they are not empty.
    std::string tiff(std::vector<ExifFieldSpec> main, const std::vector<ExifFieldSpec> &exif,
        const std::vector<ExifFieldSpec> &gps) const;

private:
    bool m_big;
};

// A minimal JPEG: SOI, a short APP0, one APP1 with `payload`, SOS and EOI.
QByteArray jpegWithApp1(const std::string &payload);
// The same with the APP1 holding "Exif\0\0" and the TIFF block.
QByteArray jpegWithExif(const std::string &tiff);

} // namespace korvane::testing
