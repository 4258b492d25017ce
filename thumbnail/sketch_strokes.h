#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

struct ThumbnailDocument;

struct Rgb
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb &) const = default;
};

// One sketch line ready to draw: positions are fractions of the bitmap's width and height.
struct SketchStroke
{
    double startX = 0;
    double startY = 0;
    double endX = 0;
    double endY = 0;
    double strokeWidth = 3;
    double opacity = 1;
    bool dashed = false;
    Rgb color;
    int32_t styleIndex = 0; // 0..4, from the document's line visual style

    bool operator==(const SketchStroke &) const = default;
};

// The constant look of one line visual style: the passes around the coloured line and the size
// of its end marks, in units that grow with the bitmap. The app's canvas draws the same styles
// from its own table; the provider keeps a copy because it links nothing of the app.
struct SketchStyleLook
{
    double widthFactor = 1; // on the stroke width, for the coloured line
    double haloExtraWidth = 0; // added to the line's width by the dark halo
    double haloOpacity = 0;
    double highlightOpacity = 0; // of the light stripe along the middle
    double endpointLength = 0; // of the end mark, along or across the line; 0 for the dot
    double endpointHalfWidth = 0; // of the arrow and the chevron only

    bool operator==(const SketchStyleLook &) const = default;
};

int32_t sketchStyleIndex(std::string_view lineVisualStyle);
// The look of a style index from sketchStyleIndex; indices outside 0..4 are clamped.
const SketchStyleLook &sketchStyleLook(int32_t styleIndex);
std::optional<Rgb> resolveNamedColor(std::string_view name);
std::optional<Rgb> parseHexColor(std::string_view text);

// Turns the visible layers' lines into strokes, later layers last. Returns false at the first
// colour that cannot be resolved; the strokes appended before it stay in the list.
bool buildSketchStrokes(const ThumbnailDocument &document, std::vector<SketchStroke> &strokes);

} // namespace korvane
