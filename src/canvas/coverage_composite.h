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

// Pixels of a row (counted from its first) that all lie at one distance from the outline, so
// they are blended with weights worked out once; empty when first > last.
struct ConstantRun
{
    int first = 0;
    int last = -1;
    float distance = 0;
};

// A distance no coat reaches: pixels there are left as they are.
constexpr float kBeyondAnyCoat = 1e30f;

// Blends every coat, in order, over `count` pixels given each pixel's distance. The pixels of
// `run` must hold the run's distance in `distances` too.
void compositeRow(quint32 *pixels, const float *distances, int count, const ConstantRun &run,
    std::span<const RasterCoat> coats);

// The coats that show over pixels at one distance, bottom first, with their weights (0..256):
// an opaque coat that covers fully hides the ones below it.
struct ConstantBlend
{
    quint32 sources[kMaxRasterCoats] = {};
    quint32 weights[kMaxRasterCoats] = {};
    size_t used = 0;
};

// Whether the eight-pixel kernels are used where the processor has them (the default). Both
// kernels give the same pixels; tests turn the wide ones off to compare.
void setWideCompositeKernelsEnabled(bool enabled);

} // namespace korvane
