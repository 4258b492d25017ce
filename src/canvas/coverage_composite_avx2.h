#pragma once

#include <cstdint>

namespace korvane {

struct CoatBlendGrid;

// The compositor's kernel for processors with AVX2: whole groups of eight pixels from the
// start of the row, the same pixels as the one-pixel path gives. Groups that lie inside
// [runFirst, runLast] take `constant`. Returns how many pixels it blended; the
// caller blends the rest. Only called after the processor was found to have AVX2.
int compositeRowAvx2(std::uint32_t *pixels, const float *distances, int count, int runFirst,
    int runLast, std::uint32_t constant, const CoatBlendGrid &grid);

} // namespace korvane
