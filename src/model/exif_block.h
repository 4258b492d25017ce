#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace korvane {

// One EXIF field: its TIFF type, value count and value bytes, in the block's byte order.
struct ExifField
{
    quint16 type = 0;
    quint32 count = 0;
    QByteArray value;
    bool bigEndian = false;

    bool operator==(const ExifField &) const = default;

    // The value as text: ASCII and byte values as their characters (up to the first NUL),
    // numbers joined by ", ".
    QString text() const;
    // Component `index` as a number (rationals as numerator / denominator); nullopt for
    // text types and missing components. Reals may be infinite or NaN.
    std::optional<double> number(quint32 index = 0) const;
    // Component `index` as an integer (rationals by integer division); nullopt when it
    // cannot be converted.
    std::optional<qint64> integer(quint32 index = 0) const;
    quint32 components() const;
};

// The EXIF block of a JPEG: the main directory (IFD0) and its EXIF and GPS
// sub-directories, read from the APP1 segment that begins "Exif\0\0".
//
// Format notes: a JPEG is a run of segments, each "FF xx" and, except for the standalone
// markers (SOI, EOI, RSTn, TEM), a big-endian 16-bit length that counts itself; the image
// data begins at SOS, so the search stops there. APP1 holds a TIFF header ("II" or "MM",
// 42, offset of IFD0); a directory is a 16-bit count of 12-byte fields (tag, type, count,
// value or offset), and a value longer than four bytes lies at the offset, counted from
// the TIFF header. Every offset is checked against the block before it is read, and no
// directory chain is followed, so a crafted block cannot loop.
class ExifBlock
{
public:
    // nullopt when there is no EXIF block or it is damaged anywhere.
    static std::optional<ExifBlock> fromJpeg(QByteArrayView jpeg);
    static std::optional<ExifBlock> fromTiff(QByteArrayView tiff);

    const ExifField *mainField(quint16 tag) const { return find(m_main, tag); }
    const ExifField *exifField(quint16 tag) const { return find(m_exif, tag); }
    const ExifField *gpsField(quint16 tag) const { return find(m_gps, tag); }

private:
    using Directory = std::map<quint16, ExifField>;
    static const ExifField *find(const Directory &directory, quint16 tag);

    Directory m_main;
    Directory m_exif;
    Directory m_gps;
};

} // namespace korvane
