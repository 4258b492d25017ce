#include "package_thumbnail.h"

#include "arriving_photo.h"
#include "inflate.h"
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

// A deflated photo up to this many times its compressed size is set aside whole at once and
// decoded while it is inflated. A photo barely compresses; a larger claim grows its buffer
// with what the data really produce, so the claim alone costs no memory.
constexpr uint64_t kArrivingPhotoMaxRatio = 2;

bool arrivesWhileDecoded(const PackageEntry &photo)
{
    return photo.method == kMethodDeflate
        && photo.uncompressedSize <= kArrivingPhotoMaxRatio * photo.compressedSize
        && inflateSizeIsPlausible(photo.compressedSize, photo.uncompressedSize);
}

// The photo is inflated on a worker while the lines are read and the decoder reads the photo
// as it arrives. Damaged data fail the thumbnail as they would have before decoding began,
// dropping a bitmap already made.
HResult makeArrivingThumbnail(PackageSource &source, const PackageEntry &photoEntry, uint32_t size,
    ThumbnailPhotoDecoder &decoder, ThumbnailBitmapSink &sink)
{
    std::vector<uint8_t> compressed;
    HResult result = readPackageEntryData(source, photoEntry, compressed);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    PhotoInflation inflation(std::move(compressed), photoEntry.uncompressedSize);
    const std::vector<SketchStroke> strokes = readSketchStrokes(source, photoEntry.name);
    result = decodeArrivingThumbnailPhoto(decoder, inflation.photo(), size, strokes, sink);
    if (!inflation.finish()) {
        if (!thumbnail_result::failed(result)) {
            sink.discard();
        }
        return thumbnail_result::InvalidPackage;
    }
    return result;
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
    const uint32_t size = std::min(requestedSize, kMaxThumbnailSize);
    if (arrivesWhileDecoded(photoEntry)) {
        return makeArrivingThumbnail(source, photoEntry, size, decoder, sink);
    }
    std::vector<uint8_t> photo;
    result = readPackageEntry(source, photoEntry, photo);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    const std::vector<SketchStroke> strokes = readSketchStrokes(source, photoEntry.name);
    return decodeThumbnailPhoto(decoder, photo, size, strokes, sink);
}

} // namespace korvane
