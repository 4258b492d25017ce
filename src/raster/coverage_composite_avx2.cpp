// Built with AVX2 enabled. Everything here has internal linkage or is the kernel itself, and
// the table comes in as plain data, so no inline function compiled for AVX2 can stand in for
// another file's copy.
#include "raster/coverage_composite_avx2.h"

#include "raster/coverage_composite.h"

#include <immintrin.h>

namespace korvane {

namespace {

// Four pixels, a channel per 16-bit lane: what is kept of `target` (`keep`/255, rounded)
// plus `added`. For 16-bit x, (x * 257) >> 16 equals (x + (x >> 8)) >> 8, the one-pixel
// path's rounded division by 255.
inline __m256i blendLanes(__m256i target, __m256i added, __m256i keep)
{
    const __m256i kept = _mm256_mulhi_epu16(
        _mm256_add_epi16(_mm256_mullo_epi16(target, keep), _mm256_set1_epi16(128)),
        _mm256_set1_epi16(257));
    return _mm256_add_epi16(kept, added);
}

// What a blend keeps of each channel: 255 less the added alpha, in every lane of its pixel.
inline __m256i keepOf(__m256i added)
{
    const __m256i alpha = _mm256_shufflehi_epi16(
        _mm256_shufflelo_epi16(added, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
}

// Eight pixels under eight blends, one premultiplied colour a pixel; each blend keeps 255
// less its alpha of the pixel.
inline __m256i blendGroup(__m256i packed, __m256i sources)
{
    const __m256i zero = _mm256_setzero_si256();
    // The unpacked halves hold pixels 0, 1, 4, 5 and 2, 3, 6, 7.
    const __m256i lowSources = _mm256_unpacklo_epi8(sources, zero);
    const __m256i highSources = _mm256_unpackhi_epi8(sources, zero);
    const __m256i low =
        blendLanes(_mm256_unpacklo_epi8(packed, zero), lowSources, keepOf(lowSources));
    const __m256i high =
        blendLanes(_mm256_unpackhi_epi8(packed, zero), highSources, keepOf(highSources));
    return _mm256_packus_epi16(low, high);
}

// The table's colours for eight distances, clamped to its grid; a distance that is not a
// number takes the reach.
inline __m256i lookUp(__m256 distance, const CoatBlendGrid &grid)
{
    const __m256 nearest = _mm256_set1_ps(grid.nearest);
    const __m256 clamped =
        _mm256_max_ps(_mm256_min_ps(distance, _mm256_set1_ps(grid.reach)), nearest);
    const __m256i index = _mm256_min_epi32(
        _mm256_cvttps_epi32(_mm256_add_ps(
            _mm256_mul_ps(_mm256_sub_ps(clamped, nearest), _mm256_set1_ps(grid.stepsPerPixel)),
            _mm256_set1_ps(0.5f))),
        _mm256_set1_epi32(grid.last));
    return _mm256_i32gather_epi32(reinterpret_cast<const int *>(grid.entries), index, 4);
}

inline bool allBeyond(__m256 distance, const CoatBlendGrid &grid)
{
    return _mm256_movemask_ps(_mm256_cmp_ps(distance, _mm256_set1_ps(grid.reach), _CMP_GE_OQ))
        == 0xff;
}

// `count` pixels (a multiple of eight) under one colour.
void blendConstant(std::uint32_t *pixels, int count, std::uint32_t source)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sources = _mm256_set1_epi32(int(source));
    if ((source >> 24) == 255) {
        for (int i = 0; i < count; i += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + i), sources);
        }
        return;
    }
    const __m256i added = _mm256_unpacklo_epi8(sources, zero);
    const __m256i keep = keepOf(added);
    for (int i = 0; i < count; i += 8) {
        auto *group = reinterpret_cast<__m256i *>(pixels + i);
        const __m256i packed = _mm256_loadu_si256(group);
        const __m256i low = blendLanes(_mm256_unpacklo_epi8(packed, zero), added, keep);
        const __m256i high = blendLanes(_mm256_unpackhi_epi8(packed, zero), added, keep);
        _mm256_storeu_si256(group, _mm256_packus_epi16(low, high));
    }
}

} // namespace

int compositeRowAvx2(std::uint32_t *pixels, const float *distances, int count, int runFirst,
    int runLast, std::uint32_t constant, const CoatBlendGrid &grid)
{
    const CoatBlendGrid table = grid; // held apart from the pixels the stores may touch
    // Groups wholly inside the run take its colour, unpacked once.
    const int runGroupsFrom = runFirst <= runLast ? (runFirst + 7) / 8 * 8 : count;
    const int runGroupsTo = runFirst <= runLast ? (runLast + 1) / 8 * 8 : count;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        if (i == runGroupsFrom && runGroupsFrom < runGroupsTo) {
            if (constant != 0) {
                blendConstant(pixels + i, runGroupsTo - i, constant);
            }
            i = runGroupsTo - 8;
            continue;
        }
        const __m256 distance = _mm256_loadu_ps(distances + i);
        if (allBeyond(distance, table)) {
            continue;
        }
        auto *group = reinterpret_cast<__m256i *>(pixels + i);
        _mm256_storeu_si256(group, blendGroup(_mm256_loadu_si256(group), lookUp(distance, table)));
    }
    return i;
}

void compositeAcrossRowsAvx2(std::uint32_t *image, std::ptrdiff_t pixelsPerLine,
    const AcrossRow *rows, int rowCount, float step, const CoatBlendGrid &grid)
{
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 steps = _mm256_set1_ps(step);
    const __m256 reach = _mm256_set1_ps(grid.reach);
    const CoatBlendGrid table = grid; // held apart from the pixels the stores may touch
    for (int r = 0; r < rowCount; ++r) {
        const AcrossRow row = rows[r];
        // Rows lie far apart in memory: ask for a later row's pixels while this one blends.
        constexpr int kRowsAhead = 3;
        if (r + kRowsAhead < rowCount) {
            const AcrossRow &ahead = rows[r + kRowsAhead];
            const auto *start =
                reinterpret_cast<const char *>(image + ahead.y * pixelsPerLine + ahead.first);
            for (int byte = 0; byte < ahead.count * 4 + 64; byte += 64) {
                _mm_prefetch(start + byte, _MM_HINT_T0);
            }
        }
        std::uint32_t *pixels = image + row.y * pixelsPerLine + row.first;
        const __m256 across = _mm256_set1_ps(row.across);
        // |across + (i + lane) * step|, as the one-pixel path takes it.
        const auto distanceAt = [&](__m256i index) {
            return _mm256_and_ps(
                _mm256_add_ps(across, _mm256_mul_ps(_mm256_cvtepi32_ps(index), steps)), absMask);
        };
        int i = 0;
        for (; i + 8 <= row.count; i += 8) {
            const __m256 distance = distanceAt(_mm256_add_epi32(_mm256_set1_epi32(i), lanes));
            if (allBeyond(distance, table)) {
                continue;
            }
            auto *group = reinterpret_cast<__m256i *>(pixels + i);
            _mm256_storeu_si256(
                group, blendGroup(_mm256_loadu_si256(group), lookUp(distance, table)));
        }
        if (i < row.count) {
            // The last few pixels; lanes past the row's end lie beyond every coat.
            const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(i), lanes);
            const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(row.count), index);
            const __m256 distance =
                _mm256_blendv_ps(reach, distanceAt(index), _mm256_castsi256_ps(inside));
            auto *group = reinterpret_cast<int *>(pixels + i);
            const __m256i packed = _mm256_maskload_epi32(group, inside);
            _mm256_maskstore_epi32(group, inside, blendGroup(packed, lookUp(distance, table)));
        }
    }
}

} // namespace korvane
