#include "raster/coverage_composite.h"

#include "raster/coverage_composite_avx2.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

std::atomic<CompositeKernel> chosenKernel{ CompositeKernel::Avx2 };

CompositeKernel widestOfProcessor()
{
#if defined(KORVANE_AVX2_KERNELS)
    if (__builtin_cpu_supports("avx2")) {
        return CompositeKernel::Avx2;
    }
#endif
#if defined(__SSE2__)
    return CompositeKernel::Sse2;
#else
    return CompositeKernel::Scalar;
#endif
}

// The kernel in force: the one chosen, if the processor runs it.
CompositeKernel kernelInForce()
{
    return std::min(chosenKernel.load(std::memory_order_relaxed), widestCompositeKernel());
}

// Grid steps to a pixel: a distance rounded to the grid is at most 1/256 pixel off, so a
// weight in 256ths is at most one off; and never more entries than this, however wide the
// coats.
constexpr float kStepsPerPixel = 128;
constexpr int kMostEntries = 16384;

// Coverage 0..1 as 0..256, rounded to nearest.
quint32 coverageWeight(float coverage)
{
    return quint32(std::lrintf(coverage * 256.0f));
}

float coverageOf(const RasterCoat &coat, float distance)
{
    const float reach = coat.ring ? std::abs(distance) : distance;
    return std::min(std::max(coat.edge - reach, 0.0f), coat.maxCoverage);
}

quint32 channelOf(quint32 pixel, int channel)
{
    return (pixel >> (8 * channel)) & 0xff;
}

// The coats blended in turn, each adding its colour scaled by its weight and keeping the
// rest of what lies below, as one colour: the sum of what each adds, less what the coats
// above it take away. Its alpha is what the pixel below loses, so that need not be kept apart.
quint32 blendAt(float distance, std::span<const RasterCoat> coats)
{
    float added[4] = {};
    for (const RasterCoat &coat : coats) {
        const quint32 weight = coverageWeight(coverageOf(coat, distance));
        if (weight == 0) {
            continue;
        }
        const quint32 alpha = (channelOf(coat.premultiplied, 3) * weight) >> 8;
        const float kept = float(255 - alpha) / 255;
        for (int channel = 0; channel < 4; ++channel) {
            added[channel] = added[channel] * kept
                + float((channelOf(coat.premultiplied, channel) * weight) >> 8);
        }
    }
    const quint32 alpha = quint32(std::min(added[3], 255.0f) + 0.5f);
    quint32 source = alpha << 24;
    for (int channel = 0; channel < 3; ++channel) {
        source |= std::min(quint32(added[channel] + 0.5f), alpha) << (8 * channel);
    }
    return source;
}

// SourceOver of a premultiplied colour, a channel at a time; division by 255 rounds as the
// vector kernel does, so both give the same pixels.
quint32 blendOver(quint32 target, quint32 source)
{
    const quint32 keep = 255 - channelOf(source, 3);
    quint32 result = 0;
    for (int channel = 0; channel < 4; ++channel) {
        quint32 kept = channelOf(target, channel) * keep + 128;
        kept = (kept + (kept >> 8)) >> 8;
        result |= std::min<quint32>(kept + channelOf(source, channel), 255) << (8 * channel);
    }
    return result;
}

#if defined(__SSE2__)
// Four pixels under four colours, as `blendOver` blends each: a channel per 16-bit lane, and
// (x * 257) >> 16 for the rounded division by 255.
inline void blendFour(quint32 *pixels, __m128i sources)
{
    const __m128i zero = _mm_setzero_si128();
    const auto blendHalf = [&](__m128i target, __m128i added) {
        const __m128i alpha = _mm_shufflehi_epi16(
            _mm_shufflelo_epi16(added, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
        const __m128i kept = _mm_mulhi_epu16(
            _mm_add_epi16(_mm_mullo_epi16(target, keep), _mm_set1_epi16(128)), _mm_set1_epi16(257));
        return _mm_add_epi16(kept, added);
    };
    auto *group = reinterpret_cast<__m128i *>(pixels);
    const __m128i packed = _mm_loadu_si128(group);
    const __m128i low =
        blendHalf(_mm_unpacklo_epi8(packed, zero), _mm_unpacklo_epi8(sources, zero));
    const __m128i high =
        blendHalf(_mm_unpackhi_epi8(packed, zero), _mm_unpackhi_epi8(sources, zero));
    _mm_storeu_si128(group, _mm_packus_epi16(low, high));
}
#endif

#if defined(__SSE2__)
// The table's colours for four distances, looked up as `CoatBlendTable::at` does.
inline __m128i lookUpFour(__m128 distance, const CoatBlendGrid &grid)
{
    const __m128 nearest = _mm_set1_ps(grid.nearest);
    const __m128 clamped = _mm_max_ps(_mm_min_ps(distance, _mm_set1_ps(grid.reach)), nearest);
    alignas(16) int index[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(index),
        _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(clamped, nearest), _mm_set1_ps(grid.stepsPerPixel)),
                _mm_set1_ps(0.5f))));
    const auto entry = [&](int lane) {
        return int(grid.entries[std::min(index[lane], grid.last)]);
    };
    return _mm_setr_epi32(entry(0), entry(1), entry(2), entry(3));
}

bool allBeyond(__m128 distance, const CoatBlendGrid &grid)
{
    return _mm_movemask_ps(_mm_cmpge_ps(distance, _mm_set1_ps(grid.reach))) == 0xf;
}
#endif

} // namespace

CoatBlendTable::CoatBlendTable(std::span<const RasterCoat> coats)
    : m_coats(coats.begin(), coats.end())
{
    // Below `nearest` every coat's coverage stays as it is (full inside a fill, none inside a
    // ring's hole); from `reach` on no coat covers.
    m_nearest = 0;
    m_reach = 0;
    for (size_t k = 0; k < m_coats.size(); ++k) {
        const RasterCoat &coat = m_coats[k];
        const float nearest = coat.ring ? -coat.edge : coat.edge - coat.maxCoverage;
        m_nearest = k == 0 ? nearest : std::min(m_nearest, nearest);
        m_reach = k == 0 ? coat.edge : std::max(m_reach, coat.edge);
    }
    const float span = m_reach - m_nearest;
    int last = 1;
    if (std::isfinite(span) && span > 0) {
        last = int(std::clamp(std::ceil(span * kStepsPerPixel), 1.0f, float(kMostEntries)));
        m_stepsPerPixel = float(last) / span;
    }
    m_entries.resize(size_t(last) + 1);
    for (int i = 0; i < last; ++i) {
        m_entries[size_t(i)] = blendAt(m_nearest + float(i) / m_stepsPerPixel, m_coats);
    }
    m_entries[size_t(last)] = 0; // at the reach, nothing covers
}

bool CoatBlendTable::isFor(std::span<const RasterCoat> coats) const
{
    return std::equal(coats.begin(), coats.end(), m_coats.begin(), m_coats.end());
}

quint32 CoatBlendTable::at(float distance) const
{
    // Clamped without branches (distances along a row come in no order); a distance that is
    // not a number takes the reach and covers nothing, as in the vector kernel.
    distance = distance < m_reach ? distance : m_reach;
    distance = distance > m_nearest ? distance : m_nearest;
    const int index = int((distance - m_nearest) * m_stepsPerPixel + 0.5f);
    return m_entries[size_t(std::min(index, int(m_entries.size()) - 1))];
}

CoatBlendGrid CoatBlendTable::grid() const
{
    return CoatBlendGrid{ m_entries.data(), m_nearest, m_reach, m_stepsPerPixel,
        int(m_entries.size()) - 1 };
}

void compositeRow(quint32 *pixels, const float *distances, int count, const ConstantRun &run,
    const CoatBlendTable &table)
{
    if (count <= 0) {
        return;
    }
    // The run's pixels hold its distance too, so they may take the table like any other.
    const quint32 constant = run.first <= run.last ? table.at(run.distance) : 0;
    [[maybe_unused]] const CompositeKernel kernel = kernelInForce();
    int i = 0;
#if defined(KORVANE_AVX2_KERNELS)
    if (kernel == CompositeKernel::Avx2) {
        i = compositeRowAvx2(pixels, distances, count, run.first, run.last, constant, table.grid());
    }
#endif
#if defined(__SSE2__)
    const CoatBlendGrid grid = table.grid();
    for (; kernel >= CompositeKernel::Sse2 && i + 4 <= count; i += 4) {
        if (i >= run.first && i + 3 <= run.last) {
            if (constant != 0) {
                blendFour(pixels + i, _mm_set1_epi32(int(constant)));
            }
            continue;
        }
        const __m128 distance = _mm_loadu_ps(distances + i);
        if (!allBeyond(distance, grid)) {
            blendFour(pixels + i, lookUpFour(distance, grid));
        }
    }
#endif
    for (; i < count; ++i) {
        const quint32 source = i >= run.first && i <= run.last ? constant : table.at(distances[i]);
        if (source != 0) {
            pixels[i] = blendOver(pixels[i], source);
        }
    }
}

void compositeAcrossRows(quint32 *image, qsizetype pixelsPerLine, std::span<const AcrossRow> rows,
    float step, const CoatBlendTable &table)
{
    [[maybe_unused]] const CompositeKernel kernel = kernelInForce();
#if defined(KORVANE_AVX2_KERNELS)
    if (kernel == CompositeKernel::Avx2) {
        compositeAcrossRowsAvx2(
            image, pixelsPerLine, rows.data(), int(rows.size()), step, table.grid());
        return;
    }
#endif
    for (const AcrossRow &row : rows) {
        quint32 *pixels = image + row.y * pixelsPerLine + row.first;
        int i = 0;
#if defined(__SSE2__)
        const CoatBlendGrid grid = table.grid();
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        for (; kernel >= CompositeKernel::Sse2 && i + 4 <= row.count; i += 4) {
            // |across + (i + lane) * step|, as the wide kernel takes it.
            const __m128 index =
                _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(i), _mm_setr_epi32(0, 1, 2, 3)));
            const __m128 distance = _mm_and_ps(
                _mm_add_ps(_mm_set1_ps(row.across), _mm_mul_ps(index, _mm_set1_ps(step))), absMask);
            if (!allBeyond(distance, grid)) {
                blendFour(pixels + i, lookUpFour(distance, grid));
            }
        }
#endif
        for (; i < row.count; ++i) {
            const quint32 source = table.at(std::abs(row.across + float(i) * step));
            if (source != 0) {
                pixels[i] = blendOver(pixels[i], source);
            }
        }
    }
}

CompositeKernel widestCompositeKernel()
{
    static const CompositeKernel widest = widestOfProcessor();
    return widest;
}

void setCompositeKernel(CompositeKernel kernel)
{
    chosenKernel.store(kernel, std::memory_order_relaxed);
}

} // namespace korvane
