// Built with AVX2 enabled. Everything here has internal linkage or is one of the two
// kernels, so no inline function compiled for AVX2 can stand in for another file's copy.
#include "canvas/coverage_composite_avx2.h"

#include "canvas/coverage_composite.h"

#include <immintrin.h>

namespace korvane {

namespace {

constexpr std::size_t kMaxCoats = kMaxRasterCoats;

inline __m256i keepOf(__m256i added)
{
    const __m256i alpha = _mm256_shufflehi_epi16(
        _mm256_shufflelo_epi16(added, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
}

// Four pixels, a channel per 16-bit lane: `added` is the weighted source, `keep` what
// remains of the target.
inline __m256i blendWeighted(__m256i target, __m256i added, __m256i keep)
{
    __m256i kept = _mm256_add_epi16(_mm256_mullo_epi16(target, keep), _mm256_set1_epi16(128));
    kept = _mm256_srli_epi16(_mm256_add_epi16(kept, _mm256_srli_epi16(kept, 8)), 8);
    return _mm256_add_epi16(kept, added);
}

inline __m256i blend(__m256i target, __m256i source, __m256i weight)
{
    const __m256i added = _mm256_srli_epi16(_mm256_mullo_epi16(source, weight), 8);
    return blendWeighted(target, added, keepOf(added));
}

inline __m256i sourceLanes(std::uint32_t premultiplied)
{
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(int(premultiplied)), _mm256_setzero_si256());
}

} // namespace

int compositeRowAvx2(std::uint32_t *pixels, const float *distances, int count, int runFirst,
    int runLast, const ConstantBlend &constant, const RasterCoat *coats, std::size_t coatCount)
{
    struct VectorCoat
    {
        __m256i source;
        __m256 edge; // edge and largest coverage, both times 256
        __m256 most;
        bool ring;
        bool opaque;
    };
    if (coatCount > kMaxCoats || constant.used > kMaxCoats) {
        return 0;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(256);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 scale = _mm256_set1_ps(256.0f);
    VectorCoat vectorCoats[kMaxCoats];
    for (std::size_t k = 0; k < coatCount; ++k) {
        vectorCoats[k] = { sourceLanes(coats[k].premultiplied),
            _mm256_set1_ps(coats[k].edge * 256.0f), _mm256_set1_ps(coats[k].maxCoverage * 256.0f),
            coats[k].ring, (coats[k].premultiplied >> 24) == 255 };
    }
    __m256i constantAdded[kMaxCoats];
    __m256i constantKeep[kMaxCoats];
    for (std::size_t k = 0; k < constant.used; ++k) {
        constantAdded[k] = _mm256_srli_epi16(_mm256_mullo_epi16(sourceLanes(constant.sources[k]),
                                                 _mm256_set1_epi16(short(constant.weights[k]))),
            8);
        constantKeep[k] = keepOf(constantAdded[k]);
    }
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint32_t *group = pixels + i;
        if (i >= runFirst && i + 7 <= runLast) {
            if (constant.used == 0) {
                continue;
            }
            const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group));
            __m256i low = _mm256_unpacklo_epi8(packed, zero);
            __m256i high = _mm256_unpackhi_epi8(packed, zero);
            for (std::size_t k = 0; k < constant.used; ++k) {
                low = blendWeighted(low, constantAdded[k], constantKeep[k]);
                high = blendWeighted(high, constantAdded[k], constantKeep[k]);
            }
            _mm256_storeu_si256(
                reinterpret_cast<__m256i *>(group), _mm256_packus_epi16(low, high));
            continue;
        }
        const __m256 distance = _mm256_mul_ps(_mm256_loadu_ps(distances + i), scale);
        __m256i weights[kMaxCoats];
        bool any = false;
        std::size_t bottom = 0;
        bool covered = false;
        // The topmost coat that covers all eight pixels opaquely hides the ones below it.
        for (std::size_t k = 0; k < coatCount; ++k) {
            const VectorCoat &coat = vectorCoats[k];
            const __m256 reach = coat.ring ? _mm256_and_ps(distance, absMask) : distance;
            const __m256 coverage = _mm256_min_ps(
                _mm256_max_ps(_mm256_sub_ps(coat.edge, reach), _mm256_setzero_ps()), coat.most);
            weights[k] = _mm256_cvtps_epi32(coverage);
            any = any || !_mm256_testz_si256(weights[k], weights[k]);
            if (coat.opaque
                && _mm256_movemask_epi8(_mm256_cmpeq_epi32(weights[k], full)) == -1) {
                bottom = k;
                covered = true;
            }
        }
        if (!any) {
            continue;
        }
        __m256i low;
        __m256i high;
        std::size_t k = bottom;
        if (covered) {
            low = high = vectorCoats[bottom].source;
            ++k;
        } else {
            const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group));
            low = _mm256_unpacklo_epi8(packed, zero); // pixels 0, 1, 4, 5
            high = _mm256_unpackhi_epi8(packed, zero); // pixels 2, 3, 6, 7
        }
        for (; k < coatCount; ++k) {
            if (_mm256_testz_si256(weights[k], weights[k])) {
                continue;
            }
            const __m256i weight16 = _mm256_packs_epi32(weights[k], weights[k]);
            const __m256i pairs = _mm256_unpacklo_epi16(weight16, weight16);
            low = blend(low, vectorCoats[k].source, _mm256_unpacklo_epi32(pairs, pairs));
            high = blend(high, vectorCoats[k].source, _mm256_unpackhi_epi32(pairs, pairs));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(group), _mm256_packus_epi16(low, high));
    }
    return i;
}

} // namespace korvane
