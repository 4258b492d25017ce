/*
 * Blends the coats of a shape over one row of premultiplied 32-bit pixels, turning each pixel's
 * distance into a weight of 0 to 256 per coat. compositeRow works out the blend of the constant
 * run once, lets the vector kernels take whole groups, and finishes the rest one pixel at a time,
 * with the index saying where the next stage starts. The SSE2 and scalar arithmetic must stay in
 * step, since which of them handles a pixel depends only on its position in the row.
 */
#include "canvas/coverage_composite.h"

#include "canvas/coverage_composite_avx2.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

// The flag publishes no other data, so relaxed loads and stores are enough.
std::atomic<bool> wideKernelsEnabled{ true };

bool hasAvx2()
{
#if defined(KORVANE_AVX2_KERNELS)
    // The processor is asked once, while the flag is read on each call, so switching it affects
    // the next row.
    static const bool has = __builtin_cpu_supports("avx2");
    return has && wideKernelsEnabled.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// Coverage 0..1 as 0..256, rounded to nearest as the vector path's conversion does.
quint32 coverageWeight(float coverage)
{
    // Full weight is 256, not 255, so that multiplying by it and shifting right by 8 returns the
    // source unchanged. Halves round to even in the default rounding mode: 2.5 becomes 2.
    return quint32(std::lrintf(coverage * 256.0f));
}

float coverageOf(const RasterCoat &coat, float distance)
{
    // With edge 0.5 and maxCoverage 1, distance -2 gives 2.5, capped to 1, and distance 0.25 gives
    // 0.25. For a ring, distance -2 counts as 2 and gives 0.
    const float reach = coat.ring ? std::abs(distance) : distance;
    return std::min(std::max(coat.edge - reach, 0.0f), coat.maxCoverage);
}

// SourceOver of premultiplied `source` scaled by `weight` (0..256) onto `target`, a channel at
// a time; division by 255 rounds as the vector path does, so both give the same pixels.
quint32 blendOver(quint32 target, quint32 source, quint32 weight)
{
    const quint32 sourceAlpha = ((source >> 24) * weight) >> 8;
    const quint32 keep = 255 - sourceAlpha;
    quint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 added = (((source >> shift) & 0xff) * weight) >> 8;
        quint32 kept = ((target >> shift) & 0xff) * keep + 128;
        // Divides by 255 with rounding, without a division. An opaque source channel of 255 at
        // weight 128 adds 127 and keeps 128; over a target of 200, 25600 + 128 = 25728 becomes
        // 100, so the result is 227.
        kept = (kept + (kept >> 8)) >> 8;
        result |= std::min<quint32>(kept + added, 255) << shift;
    }
    return result;
}

#if defined(__SSE2__)
// Two pixels, a channel per 16-bit lane. `added` is the weighted source, `keep` what remains
// of the target (255 minus the added alpha), per channel lane.
inline __m128i blendOverWeighted16(__m128i target, __m128i added, __m128i keep)
{
    // The largest product, 255 * 255 + 128 = 65153, still fits an unsigned 16-bit lane, as does
    // the correction added on the next line.
    __m128i kept = _mm_add_epi16(_mm_mullo_epi16(target, keep), _mm_set1_epi16(128));
    kept = _mm_srli_epi16(_mm_add_epi16(kept, _mm_srli_epi16(kept, 8)), 8);
    return _mm_add_epi16(kept, added);
}

inline __m128i keepOf16(__m128i added)
{
    // Alpha is the fourth lane of each pixel; the two shuffles spread it over all four lanes of
    // its own pixel.
    const __m128i alpha = _mm_shufflehi_epi16(
        _mm_shufflelo_epi16(added, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_sub_epi16(_mm_set1_epi16(255), alpha);
}

// `target` under `source` (the same two colours) weighted per pixel by `weight`.
inline __m128i blendOver16(__m128i target, __m128i source, __m128i weight)
{
    const __m128i added = _mm_srli_epi16(_mm_mullo_epi16(source, weight), 8);
    return blendOverWeighted16(target, added, keepOf16(added));
}

// Groups of four pixels from `from`; returns where it stopped.
int compositeRowSse2(quint32 *pixels, const float *distances, int from, int count,
    const ConstantRun &run, const ConstantBlend &constant, std::span<const RasterCoat> coats)
{
    struct VectorCoat
    {
        __m128i source; // two copies of the colour, a channel per 16-bit lane
        __m128 edge; // edge and largest coverage, both times 256
        __m128 most;
        bool ring;
        bool opaque;
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(256);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 scale = _mm_set1_ps(256.0f);
    VectorCoat vectorCoats[kMaxRasterCoats];
    for (size_t k = 0; k < coats.size(); ++k) {
        const RasterCoat &coat = coats[k];
        // Scaling by 256, a power of two, loses no precision, so the weights match coverageWeight;
        // even kBeyondAnyCoat stays finite when scaled.
        vectorCoats[k] = { _mm_unpacklo_epi8(_mm_set1_epi32(int(coat.premultiplied)), zero),
            _mm_set1_ps(coat.edge * 256.0f), _mm_set1_ps(coat.maxCoverage * 256.0f), coat.ring,
            (coat.premultiplied >> 24) == 255 };
    }
    __m128i constantAdded[kMaxRasterCoats];
    __m128i constantKeep[kMaxRasterCoats];
    for (size_t k = 0; k < constant.used; ++k) {
        const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(int(constant.sources[k])), zero);
        constantAdded[k] =
            _mm_srli_epi16(_mm_mullo_epi16(source, _mm_set1_epi16(short(constant.weights[k]))), 8);
        constantKeep[k] = keepOf16(constantAdded[k]);
    }
    int i = from;
    for (; i + 4 <= count; i += 4) {
        // Only groups wholly inside the run take the shortcut. Starting at 0 with a run of 3 to
        // 12, groups 4 to 7 and 8 to 11 do, while 0 to 3 and 12 to 15 read their distances.
        if (i >= run.first && i + 3 <= run.last) {
            if (constant.used == 0) {
                continue;
            }
            const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i));
            __m128i low = _mm_unpacklo_epi8(packed, zero);
            __m128i high = _mm_unpackhi_epi8(packed, zero);
            for (size_t k = 0; k < constant.used; ++k) {
                low = blendOverWeighted16(low, constantAdded[k], constantKeep[k]);
                high = blendOverWeighted16(high, constantAdded[k], constantKeep[k]);
            }
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(pixels + i), _mm_packus_epi16(low, high));
            continue;
        }
        const __m128 distance = _mm_mul_ps(_mm_loadu_ps(distances + i), scale);
        __m128i weights[kMaxRasterCoats];
        // The topmost coat that covers all four pixels opaquely hides the ones below it.
        size_t bottom = 0;
        bool covered = false;
        int covering = 0;
        for (size_t k = 0; k < coats.size(); ++k) {
            const VectorCoat &coat = vectorCoats[k];
            const __m128 reach = coat.ring ? _mm_and_ps(distance, absMask) : distance;
            const __m128 coverage = _mm_min_ps(
                _mm_max_ps(_mm_sub_ps(coat.edge, reach), _mm_setzero_ps()), coat.most);
            weights[k] = _mm_cvtps_epi32(coverage);
            // Collects a bit for every lane with a non-zero weight in some coat; if none is set,
            // the group is left unwritten.
            covering |= ~_mm_movemask_epi8(_mm_cmpeq_epi32(weights[k], zero)) & 0xffff;
            if (coat.opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(weights[k], full)) == 0xffff) {
                // Coats run from bottom to top, so a later match replaces an earlier one and the
                // topmost covering coat wins.
                bottom = k;
                covered = true;
            }
        }
        if (covering == 0) {
            continue;
        }
        __m128i low;
        __m128i high;
        size_t k = bottom;
        if (covered) {
            // An opaque colour at full weight replaces the target exactly, so the old pixels need
            // not be loaded and blending resumes with the coat above.
            low = high = vectorCoats[bottom].source;
            ++k;
        } else {
            const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i));
            low = _mm_unpacklo_epi8(packed, zero);
            high = _mm_unpackhi_epi8(packed, zero);
        }
        for (; k < coats.size(); ++k) {
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(weights[k], zero)) == 0xffff) {
                continue;
            }
            // Spreads each pixel's weight over its four channel lanes: w0 w1 w2 w3 becomes w0 w0
            // w1 w1 and so on, then four copies of w0 and four of w1 for the low half, with w2 and
            // w3 going to the high half.
            const __m128i weight16 = _mm_packs_epi32(weights[k], weights[k]);
            const __m128i pairs = _mm_unpacklo_epi16(weight16, weight16);
            low = blendOver16(low, vectorCoats[k].source, _mm_unpacklo_epi32(pairs, pairs));
            high = blendOver16(high, vectorCoats[k].source, _mm_unpackhi_epi32(pairs, pairs));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + i), _mm_packus_epi16(low, high));
    }
    return i;
}
#endif

ConstantBlend constantBlendAt(float distance, std::span<const RasterCoat> coats)
{
    ConstantBlend blend;
    for (const RasterCoat &coat : coats) {
        const quint32 weight = coverageWeight(coverageOf(coat, distance));
        if (weight == 0) {
            continue;
        }
        // Restarting the list drops the hidden coats below. There is never more than one entry per
        // coat, so the arrays hold as long as compositeRow has checked the coat count.
        if (weight == 256 && (coat.premultiplied >> 24) == 255) {
            blend.used = 0;
        }
        blend.sources[blend.used] = coat.premultiplied;
        blend.weights[blend.used++] = weight;
    }
    return blend;
}

} // namespace

void compositeRow(quint32 *pixels, const float *distances, int count, const ConstantRun &run,
    std::span<const RasterCoat> coats)
{
    // The coat count is checked before anything else because the kernels and ConstantBlend use
    // arrays of kMaxRasterCoats entries; a row with more coats is left unchanged.
    if (count <= 0 || coats.empty() || coats.size() > kMaxRasterCoats) {
        return;
    }
    const ConstantBlend constant =
        run.first <= run.last ? constantBlendAt(run.distance, coats) : ConstantBlend{};
    int i = 0;
#if defined(KORVANE_AVX2_KERNELS)
    if (hasAvx2()) {
        i = compositeRowAvx2(pixels, distances, count, run.first, run.last, constant,
            coats.data(), coats.size());
    }
#endif
#if defined(__SSE2__)
    if (i + 4 <= count) {
        i = compositeRowSse2(pixels, distances, i, count, run, constant, coats);
    }
#endif
    // Takes at most three pixels after the SSE2 kernel, or the whole row when no kernel ran. It
    // ignores the run, which works because the distances hold the run's value too.
    for (; i < count; ++i) {
        quint32 pixel = pixels[i];
        for (const RasterCoat &coat : coats) {
            const quint32 weight = coverageWeight(coverageOf(coat, distances[i]));
            if (weight > 0) {
                pixel = blendOver(pixel, coat.premultiplied, weight);
            }
        }
        pixels[i] = pixel;
    }
}

void setWideCompositeKernelsEnabled(bool enabled)
{
    wideKernelsEnabled.store(enabled, std::memory_order_relaxed);
}

} // namespace korvane
