#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

struct RasterCoat;

// The compositor's kernels for processors with AVX2, eight pixels at a time, giving the same
// pixels as the narrower ones. Each returns how many pixels it blended (all of them, or none
// when it cannot take so many coats); the caller blends the rest. Only called after the
// processor was found to have AVX2.
int compositeRowAvx2(std::uint32_t *pixels, const float *distances, int count,
    const RasterCoat *coats, std::size_t coatCount);
// `sources` are premultiplied colours and `weights` their coverages (0..256), in order.
int compositeConstantAvx2(std::uint32_t *pixels, int count, const std::uint32_t *sources,
    const std::uint32_t *weights, std::size_t used);

} // namespace korvane
