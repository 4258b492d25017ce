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

// The sums of `taps` weighted pixels of four channels each, from `reach` on, into `sum`. With
// SSE2 the four channels go together, each lane computing what the plain loop computes.
inline void weightedSum(const float *reach, const float *kernel, int taps, float *sum)
{
#ifdef KORVANE_BLUR_SSE2
    __m128 total = _mm_setzero_ps();
    for (int k = 0; k < taps; ++k) {
        total = _mm_add_ps(total, _mm_mul_ps(_mm_set1_ps(kernel[k]), _mm_loadu_ps(reach + k * 4)));
    }
    _mm_storeu_ps(sum, total);
#else
    std::fill(sum, sum + 4, 0.0f);
    for (int k = 0; k < taps; ++k) {
        for (int c = 0; c < 4; ++c) {
            sum[c] += kernel[k] * reach[k * 4 + c];
        }
    }
#endif
}

// std::lround of a sum that is never negative, clamped to a channel: the truncated value and
// the exact difference from it (a float less its whole part is exact).
inline int channelOf(float sum)
{
    const int whole = int(sum);
    return std::clamp(whole + (sum - float(whole) >= 0.5f ? 1 : 0), 0, 255);
}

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
            const QRgb p =
                *reinterpret_cast<const QRgb *>(first + std::clamp(i, 0, length - 1) * step);
            float *const channels = &source[size_t(i + radius) * 4];
            channels[0] = float(qAlpha(p));
            channels[1] = float(qRed(p));
            channels[2] = float(qGreen(p));
            channels[3] = float(qBlue(p));
        }
        for (int i = 0; i < length; ++i) {
            float sum[4];
            weightedSum(&source[size_t(i) * 4], kernel.data(), taps, sum);
            const int a = channelOf(sum[0]);
            line[size_t(i)] = qRgba(std::min(channelOf(sum[1]), a), std::min(channelOf(sum[2]), a),
                std::min(channelOf(sum[3]), a), a);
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
