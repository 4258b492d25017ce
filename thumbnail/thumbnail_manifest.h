#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What the thumbnail draws of one capture's measurement document. Strings are the manifest's
// bytes (escapes resolved, \u escapes as "?"); nothing is decoded further.
struct ThumbnailLayer
{
    std::string id;
    std::string color;
    std::string customColorHex;
    bool isVisible = true;
    double opacity = 1.0;

    bool operator==(const ThumbnailLayer &) const = default;
};

struct ThumbnailLine
{
    double startX = 0;
    double startY = 0;
    double endX = 0;
    double endY = 0;
    std::string layerId;
    std::string color = "teal";
    std::string pattern = "solid";
    double strokeWidth = 3;
    bool useLayerColor = true;

    bool operator==(const ThumbnailLine &) const = default;
};

struct ThumbnailDocument
{
    int32_t schemaVersion = 0;
    std::string lineVisualStyle = "lumeralPrecision";
    std::vector<ThumbnailLayer> layers;
    std::vector<ThumbnailLine> lines;

    bool operator==(const ThumbnailDocument &) const = default;
};

// Selects the document of the capture whose source path is `photoEntryName` byte for byte.
// Any fault anywhere in the manifest, also in captures not shown, gives nothing.
std::optional<ThumbnailDocument> parseThumbnailManifest(
    std::span<const uint8_t> manifest, std::string_view photoEntryName);

} // namespace korvane
