#include "editing/perspective/bicubic_sampler.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

// Weights in 1/2048: a row sum of 8-bit channels stays within 1.25 * 255 * 2048 in magnitude
// (the kernel's absolute weights add up to at most 1.25), and the sum of four of those times
// the column weights within 1.25^2 * 255 * 2^22 < 2^31, so the scalar kernel sums in 32 bits.
constexpr int s_weightBits = 11;
constexpr int s_weightOne = 1 << s_weightBits;
constexpr int s_productBits = 2 * s_weightBits;

using WeightRow = std::array<qint16, 4>;
using WeightTable = std::array<WeightRow, BicubicSampler::fractionSteps>;

// Catmull-Rom weights for each fraction, rounded, the largest corrected so the four add up to
// exactly one: a flat area stays flat and a whole pixel position gives (0, 1, 0, 0).
WeightTable makeWeightTable()
{
    WeightTable table{};
    for (int step = 0; step < BicubicSampler::fractionSteps; ++step) {
        const double t = double(step) / BicubicSampler::fractionSteps;
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double exact[4] = { 0.5 * (-t3 + 2 * t2 - t), 0.5 * (3 * t3 - 5 * t2 + 2),
            0.5 * (-3 * t3 + 4 * t2 + t), 0.5 * (t3 - t2) };
        int sum = 0;
        int largest = 0;
        for (int k = 0; k < 4; ++k) {
            table[size_t(step)][size_t(k)] = qint16(std::lround(exact[k] * s_weightOne));
            sum += table[size_t(step)][size_t(k)];
            if (std::abs(exact[k]) > std::abs(exact[largest])) {
                largest = k;
            }
        }
        table[size_t(step)][size_t(largest)] += qint16(s_weightOne - sum);
    }
    return table;
}

const WeightTable &weightTable()
{
    static const WeightTable table = makeWeightTable();
    return table;
}

// The four rows of four neighbours around a position: pointers into the image inside it, into
// `scratch` (the border repeated) near its edges.
struct Neighbourhood
{
    const QRgb *rows[4];
    QRgb scratch[16];
};

quint8 channelOf(qint32 sum)
{
    return quint8(std::clamp((sum + (1 << (s_productBits - 1))) >> s_productBits, 0, 255));
}

} // namespace

BicubicKernel widestBicubicKernel()
{
#if defined(__SSE2__)
    return BicubicKernel::Sse2;
#else
    return BicubicKernel::Scalar;
#endif
}

BicubicSampler::BicubicSampler(const uchar *bits, qsizetype bytesPerLine, int width, int height)
    : m_bits(bits)
    , m_bytesPerLine(bytesPerLine)
    , m_lastColumn(width - 1)
    , m_lastRow(height - 1)
{
    weightTable(); // built before the threads read it
}

int BicubicSampler::toFixed(double value, int last)
{
    const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, double(last)) : 0.0;
    return int(clamped * fractionSteps + 0.5);
}

void BicubicSampler::sampleRow(
    const int *xs, const int *ys, int count, QRgb *target, bool opaque, BicubicKernel kernel) const
{
    const WeightTable &weights = weightTable();
    const quint32 opaqueBits = opaque ? 0xFF000000u : 0u;
#if !defined(__SSE2__)
    Q_UNUSED(kernel)
#endif
    Neighbourhood around;
    for (int i = 0; i < count; ++i) {
        const int column = xs[i] >> fractionBits;
        const int row = ys[i] >> fractionBits;
        if (column >= 1 && column + 2 <= m_lastColumn && row >= 1 && row + 2 <= m_lastRow) {
            const uchar *first = m_bits + m_bytesPerLine * (row - 1) + 4 * (column - 1);
            for (int k = 0; k < 4; ++k) {
                around.rows[k] = reinterpret_cast<const QRgb *>(first + m_bytesPerLine * k);
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                const auto *line = reinterpret_cast<const QRgb *>(
                    m_bits + m_bytesPerLine * std::clamp(row - 1 + k, 0, m_lastRow));
                for (int j = 0; j < 4; ++j) {
                    around.scratch[4 * k + j] = line[std::clamp(column - 1 + j, 0, m_lastColumn)];
                }
                around.rows[k] = around.scratch + 4 * k;
            }
        }
        const WeightRow &wx = weights[size_t(xs[i] & (fractionSteps - 1))];
        const WeightRow &wy = weights[size_t(ys[i] & (fractionSteps - 1))];
#if defined(__SSE2__)
        if (kernel == BicubicKernel::Sse2) {
            // A row of four pixels as 16-bit channels, paired so that one multiply-add gives
            // w0 * p0 + w2 * p2 for each channel and another w1 * p1 + w3 * p3. The column
            // sums are exact in single precision (below 2^24); the column weights come scaled
            // to the result.
            const __m128i zero = _mm_setzero_si128();
            const __m128i evenWeights =
                _mm_set_epi16(wx[2], wx[0], wx[2], wx[0], wx[2], wx[0], wx[2], wx[0]);
            const __m128i oddWeights =
                _mm_set_epi16(wx[3], wx[1], wx[3], wx[1], wx[3], wx[1], wx[3], wx[1]);
            __m128 sum = _mm_setzero_ps();
            for (int k = 0; k < 4; ++k) {
                const __m128i pixels =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(around.rows[k]));
                const __m128i low = _mm_unpacklo_epi8(pixels, zero);
                const __m128i high = _mm_unpackhi_epi8(pixels, zero);
                const __m128i rowSum =
                    _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(low, high), evenWeights),
                        _mm_madd_epi16(_mm_unpackhi_epi16(low, high), oddWeights));
                sum = _mm_add_ps(sum,
                    _mm_mul_ps(_mm_cvtepi32_ps(rowSum),
                        _mm_set1_ps(float(wy[size_t(k)]) / float(1 << s_productBits))));
            }
            const __m128i rounded = _mm_cvtps_epi32(sum);
            const __m128i words = _mm_packs_epi32(rounded, rounded);
            target[i] = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) | opaqueBits;
            continue;
        }
#endif
        qint32 blue = 0, green = 0, red = 0, alpha = 0;
        for (int k = 0; k < 4; ++k) {
            const QRgb *line = around.rows[k];
            const quint32 p0 = line[0], p1 = line[1], p2 = line[2], p3 = line[3];
            const qint32 w0 = wx[0], w1 = wx[1], w2 = wx[2], w3 = wx[3];
            const auto rowSum = [&](int shift) {
                return w0 * qint32((p0 >> shift) & 0xFF) + w1 * qint32((p1 >> shift) & 0xFF)
                    + w2 * qint32((p2 >> shift) & 0xFF) + w3 * qint32((p3 >> shift) & 0xFF);
            };
            const qint32 wr = wy[size_t(k)];
            blue += wr * rowSum(0);
            green += wr * rowSum(8);
            red += wr * rowSum(16);
            alpha += wr * rowSum(24);
        }
        target[i] = (quint32(channelOf(alpha)) << 24 | quint32(channelOf(red)) << 16
                        | quint32(channelOf(green)) << 8 | channelOf(blue))
            | opaqueBits;
    }
}

} // namespace korvane
