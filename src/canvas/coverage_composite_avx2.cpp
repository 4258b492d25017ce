// Built with AVX2 enabled. Everything here has internal linkage or is the kernel itself, and
// the table comes in as plain data, so no inline function compiled for AVX2 can stand in for
// another file's copy.
#include "canvas/coverage_composite_avx2.h"

#include "canvas/coverage_composite.h"

#include <immintrin.h>

namespace korvane {

namespace {

// Four pixels, a channel per 16-bit lane: what is kept of `target` (`keep`/255, rounded)
// plus `added`.
inline __m256i blendLanes(__m256i target, __m256i added, __m256i keep)
{
    __m256i kept = _mm256_add_epi16(_mm256_mullo_epi16(target, keep), _mm256_set1_epi16(128));
    kept = _mm256_srli_epi16(_mm256_add_epi16(kept, _mm256_srli_epi16(kept, 8)), 8);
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

} // namespace

int compositeRowAvx2(std::uint32_t *pixels, const float *distances, int count, int runFirst,
    int runLast, std::uint32_t constant, const CoatBlendGrid &grid)
{
    const __m256 nearest = _mm256_set1_ps(grid.nearest);
    const __m256 reach = _mm256_set1_ps(grid.reach);
    const __m256 steps = _mm256_set1_ps(grid.stepsPerPixel);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i last = _mm256_set1_epi32(grid.last);
    const int *sourceBase = reinterpret_cast<const int *>(grid.entries);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    const __m256i constantSources = _mm256_set1_epi32(int(constant));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto *group = reinterpret_cast<__m256i *>(pixels + i);
        __m256i sources;
        if (i >= runFirst && i + 7 <= runLast) {
            if (constant == 0) {
                continue;
            }
            sources = constantSources;
        } else {
            // Clamped to the grid; a distance that is not a number takes the reach.
            const __m256 distance = _mm256_loadu_ps(distances + i);
            const __m256 beyond = _mm256_cmp_ps(distance, reach, _CMP_GE_OQ);
            if (_mm256_movemask_ps(beyond) == 0xff) {
                continue;
            }
            const __m256 clamped = _mm256_max_ps(_mm256_min_ps(distance, reach), nearest);
            const __m256i index = _mm256_min_epi32(
                _mm256_cvttps_epi32(_mm256_add_ps(
                    _mm256_mul_ps(_mm256_sub_ps(clamped, nearest), steps), half)),
                last);
            sources = _mm256_i32gather_epi32(sourceBase, index, 4);
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sources, opaque), opaque))
            == -1) {
            // Opaque all over: what lay below does not show.
            _mm256_storeu_si256(group, sources);
            continue;
        }
        _mm256_storeu_si256(group, blendGroup(_mm256_loadu_si256(group), sources));
    }
    return i;
}

} // namespace korvane
