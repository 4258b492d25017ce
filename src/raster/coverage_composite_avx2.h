#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

struct AcrossRow;
struct CoatBlendGrid;

// The compositor's kernel for processors with AVX2: whole groups of eight pixels from the
// start of the row, the same pixels as the one-pixel path gives. Groups that lie inside
// [runFirst, runLast] take `constant`. Returns how many pixels it blended; the
// caller blends the rest. Only called after the processor was found to have AVX2.
int compositeRowAvx2(std::uint32_t *pixels, const float *distances, int count, int runFirst,
    int runLast, std::uint32_t constant, const CoatBlendGrid &grid);

// The same for rows whose distances change steadily along them, worked out here: whole rows,
// with the same pixels as the one-pixel path gives.
void compositeAcrossRowsAvx2(std::uint32_t *image, std::ptrdiff_t pixelsPerLine,
    const AcrossRow *rows, int rowCount, float step, const CoatBlendGrid &grid);

} // namespace korvane
