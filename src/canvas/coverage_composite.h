#pragma once

#include <QtGlobal>

#include <cstddef>
#include <span>

namespace korvane {

// One coat of a shape as the row compositor blends it: the premultiplied colour, and the
// coverage `min(max(edge - distance, 0), maxCoverage)` where distance is the pixel centre's
// signed distance to the shape's outline, or its absolute value for a ring.
struct RasterCoat
{
    quint32 premultiplied = 0;
    float edge = 0;
    float maxCoverage = 1;
    bool ring = false;
};

// More coats than a shape ever has; the compositor keeps them on the stack.
constexpr size_t kMaxRasterCoats = 4;

// Blends every coat, in order, over `count` pixels given each pixel's distance.
void compositeRow(
    quint32 *pixels, const float *distances, int count, std::span<const RasterCoat> coats);

// Blends every coat, in order, over `count` pixels that all lie at `distance`.
void compositeConstant(
    quint32 *pixels, float distance, int count, std::span<const RasterCoat> coats);

// Whether the eight-pixel kernels are used where the processor has them (the default). Both
// kernels give the same pixels; tests turn the wide ones off to compare.
void setWideCompositeKernelsEnabled(bool enabled);

} // namespace korvane
