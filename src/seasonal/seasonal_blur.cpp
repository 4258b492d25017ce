#include "seasonal/seasonal_blur.h"

#include "look/box_shadow/box_shadow.h"

#include <QImage>

#include <algorithm>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define KORVANE_BLUR_SSE2
#endif

namespace korvane {

namespace {

#ifdef KORVANE_BLUR_SSE2

// A pixel's four channels as floats, alpha first.
inline void channelsOf(QRgb pixel, float *channels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(pixel)); // blue, green, red, alpha
    const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    _mm_storeu_ps(channels, _mm_cvtepi32_ps(_mm_shuffle_epi32(words, _MM_SHUFFLE(0, 1, 2, 3))));
}

// The weighted sum of `taps` pixels from `reach` on, each channel rounded half up to a whole
// and clamped to 0 … 255, as the plain loop below: the four channels go together, each lane
// computing what the plain loop computes.
inline QRgb blurredPixel(const float *reach, const float *kernel, int taps)
{
    __m128 total = _mm_setzero_ps();
    for (int k = 0; k < taps; ++k) {
        total = _mm_add_ps(total, _mm_mul_ps(_mm_set1_ps(kernel[k]), _mm_loadu_ps(reach + k * 4)));
    }
    // The truncated value and the exact difference from it (a float less its whole part is
    // exact).
    __m128i whole = _mm_cvttps_epi32(total);
    const __m128 rest = _mm_sub_ps(total, _mm_cvtepi32_ps(whole));
    whole = _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(rest, _mm_set1_ps(0.5f))));
    const __m128i clamped = _mm_packus_epi16(_mm_packs_epi32(whole, whole), whole);
    const auto packed = uint(_mm_cvtsi128_si32(clamped)); // alpha, red, green, blue
    const uint a = packed & 0xff;
    return qRgba(int(std::min((packed >> 8) & 0xff, a)), int(std::min((packed >> 16) & 0xff, a)),
        int(std::min(packed >> 24, a)), int(a));
}

#else

inline void channelsOf(QRgb pixel, float *channels)
{
    channels[0] = float(qAlpha(pixel));
    channels[1] = float(qRed(pixel));
    channels[2] = float(qGreen(pixel));
    channels[3] = float(qBlue(pixel));
}

// std::lround of a sum that is never negative, clamped to a channel: the truncated value and
// the exact difference from it (a float less its whole part is exact).
inline int channelOf(float sum)
{
    const int whole = int(sum);
    return std::clamp(whole + (sum - float(whole) >= 0.5f ? 1 : 0), 0, 255);
}

inline QRgb blurredPixel(const float *reach, const float *kernel, int taps)
{
    float sum[4] = { 0, 0, 0, 0 };
    for (int k = 0; k < taps; ++k) {
        for (int c = 0; c < 4; ++c) {
            sum[c] += kernel[k] * reach[k * 4 + c];
        }
    }
    const int a = channelOf(sum[0]);
    return qRgba(std::min(channelOf(sum[1]), a), std::min(channelOf(sum[2]), a),
        std::min(channelOf(sum[3]), a), a);
}

#endif

// One pass along rows or columns. Each line is copied out once, as floats, with its end pixels
// repeated beyond its ends for the kernel's reach, and read from the copy: the image's own
// scanLine() detaches on every call, and the taps then need no bounds.
void blurPass(QImage &image, const std::vector<float> &kernel, bool alongRows)
{
    const int radius = int(kernel.size()) / 2;
    const int taps = int(kernel.size());
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const qsizetype step = alongRows ? qsizetype(sizeof(QRgb)) : stride;
    std::vector<float> source(size_t(length + 2 * radius) * 4);
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        uchar *const first = bits + (alongRows ? l * stride : l * qsizetype(sizeof(QRgb)));
        for (int i = -radius; i < length + radius; ++i) {
            channelsOf(*reinterpret_cast<const QRgb *>(first + std::clamp(i, 0, length - 1) * step),
                &source[size_t(i + radius) * 4]);
        }
        for (int i = 0; i < length; ++i) {
            line[size_t(i)] = blurredPixel(&source[size_t(i) * 4], kernel.data(), taps);
        }
        for (int i = 0; i < length; ++i) {
            *reinterpret_cast<QRgb *>(first + i * step) = line[size_t(i)];
        }
    }
}

} // namespace

void blurSeasonalImage(QImage &image, double sigma)
{
    if (image.isNull() || image.depth() != 32) {
        return;
    }
    const std::vector<float> kernel = gaussianKernel(sigma);
    blurPass(image, kernel, true);
    blurPass(image, kernel, false);
}

} // namespace korvane
