#pragma once

#include "sketch_strokes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane {

// Premultiplied BGRA pixels, top-down, `stride` bytes per row. Not owned.
struct PixelCanvas
{
    uint8_t *pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t stride = 0;
};

struct CanvasPoint
{
    double x = 0;
    double y = 0;
};

// Draws each stroke as a dark halo, the coloured line and a light highlight, with the end
// markers of its style. Sizes grow with the bitmap's shorter side past 800 pixels.
void drawSketchStrokes(const PixelCanvas &canvas, std::span<const SketchStroke> strokes);

// The primitives, in the canvas's pixel units.
void fillCapsule(const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to, double width,
    Rgb color, double opacity);
// Capsules of one segment blended one after the other, row by row: the same pixels as filling
// each capsule in turn.
struct CapsuleCoat
{
    double width = 0;
    Rgb color;
    double opacity = 1;
};
void fillCapsules(const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to,
    std::span<const CapsuleCoat> coats);
void fillTriangle(const PixelCanvas &canvas, CanvasPoint a, CanvasPoint b, CanvasPoint c, Rgb color,
    double opacity);
void blendPixel(uint8_t *pixel, Rgb color, double opacity, double coverage);

} // namespace korvane
