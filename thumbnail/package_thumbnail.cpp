#include "package_thumbnail.h"

#include "package_archive.h"
#include "sketch_strokes.h"
#include "thumbnail_manifest.h"
#include "thumbnail_photo.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace korvane {
namespace {

// The lines are a bonus: every failure here, memory included, leaves the photo without them.
std::vector<SketchStroke> readSketchStrokes(
    PackageSource &source, const std::string &photoEntryName)
{
    std::vector<SketchStroke> strokes;
    try {
        PackageEntry manifestEntry;
        if (thumbnail_result::failed(findPackageEntry(source, PackageEntryRule::Manifest,
                kManifestMaxCompressed, kManifestMaxUncompressed, manifestEntry))) {
            return {};
        }
        std::vector<uint8_t> manifest;
        if (thumbnail_result::failed(readPackageEntry(source, manifestEntry, manifest))) {
            return {};
        }
        const std::optional<ThumbnailDocument> document =
            parseThumbnailManifest(manifest, photoEntryName);
        // A colour this version cannot resolve drops every line rather than drawing some of them:
        // a partial sketch would look complete.
        if (!document || !buildSketchStrokes(*document, strokes)) {
            return {};
        }
    } catch (const std::bad_alloc &) {
        return {};
    }
    return strokes;
}

} // namespace

HResult makePackageThumbnail(PackageSource &source, uint32_t requestedSize,
    ThumbnailPhotoDecoder &decoder, ThumbnailBitmapSink &sink)
{
    PackageEntry photoEntry;
    HResult result = findPackageEntry(
        source, PackageEntryRule::Photo, kPhotoMaxCompressed, kPhotoMaxUncompressed, photoEntry);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    std::vector<uint8_t> photo;
    result = readPackageEntry(source, photoEntry, photo);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    const std::vector<SketchStroke> strokes = readSketchStrokes(source, photoEntry.name);
    return decodeThumbnailPhoto(
        decoder, photo, std::min(requestedSize, kMaxThumbnailSize), strokes, sink);
}

} // namespace korvane
