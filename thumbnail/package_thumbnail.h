#pragma once

#include "thumbnail_result.h"

#include <cstdint>

namespace korvane {

class PackageSource;
class ThumbnailPhotoDecoder;
class ThumbnailBitmapSink;

// Largest thumbnail side handed out, whatever the shell asks for.
inline constexpr uint32_t kMaxThumbnailSize = 4096;

// Makes a package's thumbnail: its first capture photo, upright and fitted into the requested
// size, with that capture's sketch lines over it. A missing or damaged manifest only costs the
// lines. Everything but the bitmap in the sink is released before returning. May throw
// std::bad_alloc; the COM shell turns that into E_OUTOFMEMORY.
HResult makePackageThumbnail(PackageSource &source, uint32_t requestedSize,
    ThumbnailPhotoDecoder &decoder, ThumbnailBitmapSink &sink);

} // namespace korvane
