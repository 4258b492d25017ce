// libFuzzer target over everything the thumbnail provider reads from a package file: the
// archive reader, inflate, the manifest reader and the stroke drawing. The same input is also
// fed to inflate and to the manifest reader directly, so each is fuzzed past the archive's
// checks too.

#include "thumbnail/inflate.h"
#include "thumbnail/package_archive.h"
#include "thumbnail/sketch_raster.h"
#include "thumbnail/sketch_strokes.h"
#include "thumbnail/thumbnail_manifest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using namespace korvane;

void drawDocument(const ThumbnailDocument &document)
{
    std::vector<SketchStroke> strokes;
    buildSketchStrokes(document, strokes);
    std::array<uint8_t, 48 * 32 * 4> pixels{};
    drawSketchStrokes(PixelCanvas{ pixels.data(), 48, 32, 48 * 4 }, strokes);
}

void readPackage(std::span<const uint8_t> bytes)
{
    MemoryPackageSource source(bytes);
    PackageEntry photo;
    std::vector<uint8_t> content;
    std::string photoName = "captures/a/source.jpg";
    if (findPackageEntry(
            source, PackageEntryRule::Photo, kPhotoMaxCompressed, kPhotoMaxUncompressed, photo)
        == 0) {
        readPackageEntry(source, photo, content);
        photoName = photo.name;
    }
    PackageEntry manifestEntry;
    if (findPackageEntry(source, PackageEntryRule::Manifest, kManifestMaxCompressed,
            kManifestMaxUncompressed, manifestEntry)
            == 0
        && readPackageEntry(source, manifestEntry, content) == 0) {
        if (const std::optional<ThumbnailDocument> document =
                parseThumbnailManifest(content, photoName)) {
            drawDocument(*document);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    readPackage(bytes);

    // Raw DEFLATE with an expected size taken from the first two bytes (small, to stay fast).
    if (size >= 2) {
        std::vector<uint8_t> output;
        inflateRaw(bytes.subspan(2), 1 + (data[0] | (data[1] << 8)), output);
    }
    if (const std::optional<ThumbnailDocument> document =
            parseThumbnailManifest(bytes, "captures/a/source.jpg")) {
        drawDocument(*document);
    }
    return 0;
}
