/*
 * Flattens a parsed document into strokes that carry their own colour, opacity and style index, so
 * that drawing needs no lookup in layers. The style name is mapped once for the whole document;
 * each visible layer then collects its lines by id and settles their colour. The lookup tables are
 * constant, and no state is kept between calls.
 */
#include "sketch_strokes.h"

#include "thumbnail_manifest.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane {
namespace {

// Matched exactly and with case, so "Teal" does not resolve and makes buildSketchStrokes fail.
constexpr std::array<std::pair<std::string_view, Rgb>, 11> kNamedColors = { {
    { "teal", { 27, 197, 189 } },
    { "cyan", { 85, 221, 240 } },
    { "green", { 114, 214, 128 } },
    { "amber", { 255, 200, 87 } },
    { "orange", { 255, 145, 77 } },
    { "red", { 255, 107, 107 } },
    { "pink", { 255, 119, 183 } },
    { "purple", { 184, 137, 255 } },
    { "blue", { 99, 168, 255 } },
    { "white", { 255, 255, 255 } },
    { "gray", { 184, 194, 204 } },
} };

// One row per style index: widthFactor, haloExtraWidth, haloOpacity, highlightOpacity,
// endpointLength, endpointHalfWidth.
constexpr std::array<SketchStyleLook, 5> kStyleLooks = { {
    { 1.00, 4.0, 0.72, 0.16, 15, 7 }, // lumeralPrecision: arrow
    { 0.82, 2.6, 0.52, 0.08, 13, 0 }, // architectural: slanted tick
    { 1.28, 6.0, 0.88, 0.08, 17, 9 }, // fieldContrast: chevron
    { 0.70, 2.2, 0.46, 0.20, 0, 0 }, // minimalTechnical: dot
    { 0.96, 3.8, 0.68, 0.12, 15, 0 }, // surveyTarget: bar across the line
} };

// Gives -1 for a character that is no hex digit; parseHexColor tests the sign before it combines
// two digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// The numbers returned are row positions in kStyleLooks, so both must change together.
int32_t sketchStyleIndex(std::string_view lineVisualStyle)
{
    if (lineVisualStyle == "architectural") {
        return 1;
    }
    if (lineVisualStyle == "fieldContrast") {
        return 2;
    }
    if (lineVisualStyle == "minimalTechnical") {
        return 3;
    }
    if (lineVisualStyle == "surveyTarget") {
        return 4;
    }
    return 0; // "lumeralPrecision" and any name this version does not know
}

const SketchStyleLook &sketchStyleLook(int32_t styleIndex)
{
    // The upper bound is the last row: 9 gives row 4 and -1 gives row 0. A new row needs a higher
    // bound to be reachable.
    return kStyleLooks[static_cast<size_t>(std::clamp<int32_t>(styleIndex, 0, 4))];
}

std::optional<Rgb> resolveNamedColor(std::string_view name)
{
    for (const auto &[colorName, rgb] : kNamedColors) {
        if (colorName == name) {
            return rgb;
        }
    }
    return std::nullopt;
}

std::optional<Rgb> parseHexColor(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::array<uint8_t, 3> channels{};
    for (size_t i = 0; i < 3; ++i) {
        const int high = hexValue(text[1 + 2 * i]);
        const int low = hexValue(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "1B" gives 1 * 16 + 11 = 27; the highest pair, "FF", gives 255 and still fits the byte.
        channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return Rgb{ channels[0], channels[1], channels[2] };
}

bool buildSketchStrokes(const ThumbnailDocument &document, std::vector<SketchStroke> &strokes)
{
    strokes.clear();
    const int32_t styleIndex = sketchStyleIndex(document.lineVisualStyle);
    for (const ThumbnailLayer &layer : document.layers) {
        // A custom hex colour that does not parse fails the build and never falls back to the
        // named colour. This runs before the visibility test, so a hidden layer with a bad colour
        // fails too.
        const std::optional<Rgb> layerColor = layer.customColorHex.empty()
            ? resolveNamedColor(layer.color)
            : parseHexColor(layer.customColorHex);
        if (!layerColor) {
            return false;
        }
        if (!layer.isVisible) {
            continue;
        }
        // Strokes follow layer order first and document order within a layer. A line whose layerId
        // matches no layer is left out without an error.
        for (const ThumbnailLine &line : document.lines) {
            if (line.layerId != layer.id) {
                continue;
            }
            // The line's own colour is looked up only when it is used, and only by name; a hex
            // value there does not resolve.
            const std::optional<Rgb> color =
                line.useLayerColor ? layerColor : resolveNamedColor(line.color);
            if (!color) {
                return false;
            }
            strokes.push_back(SketchStroke{ line.startX, line.startY, line.endX, line.endY,
                line.strokeWidth, layer.opacity, line.pattern == "dashed", *color, styleIndex });
        }
    }
    return true;
}

} // namespace korvane
