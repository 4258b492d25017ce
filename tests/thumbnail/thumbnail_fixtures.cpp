/*
 * Builds the photos, manifests and packages that the thumbnail tests and the benchmark read. A
 * sample photo is painted, encoded to bytes and packed beside a manifest whose photo path has to
 * match the name of the photo's entry. A second group of packages declares sizes that their data
 * do not bear out, each differing in where the mismatch can be noticed.
 */
#include "thumbnail_fixtures.h"

#include "thumbnail/package_archive.h"

#include "support/zip_builder.h"

#include <QBuffer>
#include <QPainter>

namespace korvane::testing {

QImage samplePhoto(int width, int height)
{
    QImage photo(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 keeps each pixel as a 32-bit QRgb, which is what makes this cast valid.
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Multiplies before dividing, as x / width would be 0 in integers. Red climbs from 40
            // at the left to just under 100, reaching 70 halfway.
            row[x] = qRgb(40 + 60 * x / width, 50 + 40 * y / height, 70);
        }
    }
    QPainter painter(&photo);
    // The red block marks the top left corner, so a turned or mirrored result can be told from an
    // upright one.
    painter.fillRect(0, 0, width / 5, height / 5, QColor(220, 30, 30));
    return photo;
}

std::string encodedPhoto(const QImage &photo, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, format, quality);
    return bytes.toStdString();
}

// The arguments are pasted in without JSON escaping, so they must not hold quotes or backslashes.
std::string sampleManifest(const std::string &lineVisualStyle, const std::string &photoEntry)
{
    const std::string layers =
        R"([{"id":"layer-base","name":"Osnovno","color":"teal","isVisible":true,"opacity":1},)"
        R"({"id":"layer-hidden","name":"Skrito","color":"red","isVisible":false,"opacity":1}])";
    // Covers a line in its layer's colour, a dashed one in its own colour and one on the hidden
    // layer.
    const std::string lines =
        R"([{"id":"line-1","start":{"x":0.1,"y":0.25},"end":{"x":0.9,"y":0.25},"layerId":"layer-base",)"
        R"("style":{"strokeWidth":3},"measurement":{"value":2.4,"unit":"m"}},)"
        R"({"id":"line-2","start":{"x":0.75,"y":0.4},"end":{"x":0.75,"y":0.9},"layerId":"layer-base",)"
        R"("style":{"color":"orange","pattern":"dashed","strokeWidth":4,"useLayerColor":false}},)"
        R"({"id":"line-3","start":{"x":0.1,"y":0.6},"end":{"x":0.5,"y":0.6},"layerId":"layer-hidden"}])";
    // The benchmark finds "lines":[ by its exact text to insert more lines, so the spelling and
    // the lack of spaces matter.
    const std::string document = R"({"schemaVersion":7,"captureId":"cap-1","lineVisualStyle":")"
        + lineVisualStyle + R"(","layers":)" + layers + R"(,"lines":)" + lines
        + R"(,"areas":[],"markers":[]})";
    return R"({"format":"com.ostrel.korvane.project-package","schemaVersion":4,"project":{"id":"p1","name":"Hiša"},)"
           R"("captures":[{"id":"cap-1","source":{"path":")"
        + photoEntry + R"(","mediaType":"image/png"},"document":)" + document + "}]}";
}

std::string samplePackage(const std::string &photoBytes, const std::string &manifest,
    const std::string &photoEntry, uint16_t photoMethod)
{
    ZipBuilder builder;
    // An empty manifest leaves the entry out, which makes a package without one.
    if (!manifest.empty()) {
        builder.add("manifest.json", manifest);
    }
    builder.add(photoEntry, photoBytes, photoMethod);
    return builder.build();
}

namespace {

// A stored DEFLATE block holding the single byte 'x': a stream that really decodes, in 6 bytes.
const std::string kTinyDeflate("\x01\x01\x00\xFE\xFFx", 6);
const std::string kCrampedPhotoName = "captures/c/source.jpg";

// The payload is used as given, and data has to remain what it decodes to. Callers then overstate
// the declared sizes.
ZipEntrySpec tinyDeflateEntry(const std::string &name)
{
    ZipEntrySpec entry;
    entry.name = name;
    entry.data = "x";
    entry.rawPayload = kTinyDeflate;
    return entry;
}

} // namespace

std::vector<NamedPackage> overstatedSizePackages()
{
    std::vector<NamedPackage> packages;
    // 146 bytes whose photo claims 200 MiB of compressed data.
    ZipEntrySpec photo = tinyDeflateEntry(kCrampedPhotoName);
    // Both sizes are raised together, so their ratio looks ordinary and the compressed size
    // running past the end gives it away.
    photo.declaredCompressedSize = kPhotoMaxUncompressed;
    photo.declaredUncompressedSize = kPhotoMaxUncompressed;
    packages.push_back(
        { "photo-compressed-size-past-the-end.korvane", ZipBuilder().add(photo).build() });
    // 146 bytes whose photo has its 6 bytes of data and claims they decode to 200 MiB.
    photo = tinyDeflateEntry(kCrampedPhotoName);
    photo.declaredUncompressedSize = kPhotoMaxUncompressed;
    packages.push_back(
        { "photo-uncompressed-size-beyond-the-ratio.korvane", ZipBuilder().add(photo).build() });
    // 30 kB of compressed noise, which DEFLATE could in principle decode to the 30 MB claimed:
    // only decoding shows that the data end far short of it.
    std::string noise(30000, '\0');
    uint32_t state = 20261214;
    // A fixed start makes the same bytes on each run. Unsigned overflow wraps by definition, and
    // the top byte is taken because the low bits of such a generator repeat quickly.
    for (char &byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    // Starts from a fresh entry, otherwise the ready-made payload of the previous case would carry
    // over.
    photo = ZipEntrySpec{};
    photo.name = kCrampedPhotoName;
    photo.data = noise;
    // 30,000 bytes to 30,000,000 is 1000 to 1, just under the roughly 1032 to 1 that DEFLATE can
    // reach.
    photo.declaredUncompressedSize = 30000000;
    packages.push_back(
        { "photo-uncompressed-size-beyond-the-data.korvane", ZipBuilder().add(photo).build() });

    // The same two claims for the manifest, beside a photo that is read whole.
    ZipEntrySpec manifest = tinyDeflateEntry("manifest.json");
    manifest.declaredCompressedSize = kManifestMaxCompressed;
    manifest.declaredUncompressedSize = kManifestMaxUncompressed;
    packages.push_back({ "manifest-compressed-size-past-the-end.korvane",
        ZipBuilder().add(kCrampedPhotoName, "x", 0).add(manifest).build() });
    manifest = tinyDeflateEntry("manifest.json");
    manifest.declaredUncompressedSize = kManifestMaxUncompressed;
    packages.push_back({ "manifest-uncompressed-size-beyond-the-data.korvane",
        ZipBuilder().add(kCrampedPhotoName, "x", 0).add(manifest).build() });
    return packages;
}

} // namespace korvane::testing
