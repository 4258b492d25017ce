/*
 * Builds small EXIF blocks and JPEGs byte by byte as test input. Field helpers encode values in
 * the writer's byte order, and tiff() lays the fields out in directories whose offsets count from
 * the block's first byte. The JPEG functions then wrap the finished block in marker segments.
 */
#include "support/exif_writer.h"

namespace korvane::testing {

std::string ExifWriter::u16(quint32 v) const
{
    std::string s(2, '\0');
    s[m_big ? 0 : 1] = char((v >> 8) & 0xFF);
    s[m_big ? 1 : 0] = char(v & 0xFF);
    return s;
}

std::string ExifWriter::u32(quint32 v) const
{
    return m_big ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16);
}

ExifFieldSpec ExifWriter::ascii(quint16 tag, const std::string &text) const
{
    // The count includes the terminating NUL, so "abc" has count 4 and still fits inside its
    // entry.
    return { tag, 2, quint32(text.size() + 1), text + std::string(1, '\0') };
}

ExifFieldSpec ExifWriter::rationals(
    quint16 tag, const std::vector<std::pair<quint32, quint32>> &values) const
{
    std::string data;
    for (const auto &[n, d] : values) {
        data += u32(n) + u32(d);
    }
    return { tag, 5, quint32(values.size()), data };
}

std::string ExifWriter::tiff(std::vector<ExifFieldSpec> main,
    const std::vector<ExifFieldSpec> &exif, const std::vector<ExifFieldSpec> &gps) const
{
    const auto directoryBytes = [](size_t n) { return 2 + 12 * n + 4; };
    // Pointer entries go in before any offset is computed, since each one lengthens the main
    // directory by 12 bytes; their values are filled in below.
    if (!exif.empty()) {
        main.push_back({ 0x8769, 4, 1, "" });
    }
    if (!gps.empty()) {
        main.push_back({ 0x8825, 4, 1, "" });
    }
    const quint32 mainAt = 8;
    // With one main entry, the pointer, and one EXIF field, exifAt is 8 + 18 = 26 and dataAt is
    // 44.
    const quint32 exifAt = mainAt + quint32(directoryBytes(main.size()));
    const quint32 gpsAt = exifAt + quint32(exif.empty() ? 0 : directoryBytes(exif.size()));
    quint32 dataAt = gpsAt + quint32(gps.empty() ? 0 : directoryBytes(gps.size()));
    for (ExifFieldSpec &f : main) {
        if (f.tag == 0x8769) {
            f.data = u32(exifAt);
        } else if (f.tag == 0x8825) {
            f.data = u32(gpsAt);
        }
    }
    std::string out = (m_big ? std::string("MM") : std::string("II")) + u16(42) + u32(mainAt);
    std::string data;
    const auto writeDirectory = [&](const std::vector<ExifFieldSpec> &fields) {
        out += u16(quint16(fields.size()));
        for (const ExifFieldSpec &f : fields) {
            out += u16(f.tag) + u16(f.type) + u32(f.count);
            // Values of up to 4 bytes sit in the entry itself, zero-padded on the right; longer
            // ones go to the value area.
            if (f.data.size() <= 4) {
                out += f.data + std::string(4 - f.data.size(), '\0');
            } else {
                out += u32(dataAt + quint32(data.size()));
                data += f.data;
            }
        }
        out += u32(0);
    };
    writeDirectory(main);
    if (!exif.empty()) {
        writeDirectory(exif);
    }
    if (!gps.empty()) {
        writeDirectory(gps);
    }
    return out + data;
}

QByteArray jpegWithApp1(const std::string &payload)
{
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += QByteArray("\xFF\xE0\x00\x04\x00\x00", 6); // a short APP0 first
    // The segment length counts its own two bytes, so a payload may have at most 65533.
    const int length = int(payload.size()) + 2;
    jpeg += char(0xFF);
    jpeg += char(0xE1);
    jpeg += char((length >> 8) & 0xFF);
    jpeg += char(length & 0xFF);
    jpeg += QByteArray(payload.data(), qsizetype(payload.size()));
    jpeg += QByteArray("\xFF\xDA\x00\x02\x12\x34\xFF\xD9", 8);
    return jpeg;
}

QByteArray jpegWithExif(const std::string &tiff)
{
    return jpegWithApp1(std::string("Exif\0\0", 6) + tiff);
}

} // namespace korvane::testing
