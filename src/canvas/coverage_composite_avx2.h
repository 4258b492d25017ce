#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

struct RasterCoat;
struct ConstantBlend;

// The compositor's kernel for processors with AVX2: whole groups of eight pixels from the
// start of the row, the same pixels as the narrower kernels give. Groups that lie inside
// [runFirst, runLast] are blended with `constant`. Returns how many pixels it blended; the
// caller blends the rest. Only called after the processor was found to have AVX2.
int compositeRowAvx2(std::uint32_t *pixels, const float *distances, int count, int runFirst,
    int runLast, const ConstantBlend &constant, const RasterCoat *coats, std::size_t coatCount);

} // namespace korvane
