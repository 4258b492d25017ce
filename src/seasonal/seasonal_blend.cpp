/*
 * Blends a row in two stages that share the index i: whole groups of four pixels where SSE2 is
 * there, then the rest one by one. Of 10 pixels the second stage takes the last two, without SSE2
 * all ten.
 */
#include "seasonal/seasonal_blend.h"

#include "seasonal/winter_scene_painter_p.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define KORVANE_BLEND_SSE2
#endif

namespace korvane {

void blendSeasonalRow(QRgb *line, const QRgb *source, int count, uint alpha, bool backwards)
{
    int i = 0;
#ifdef KORVANE_BLEND_SSE2
    // Four pixels at a time, a channel in each 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xff);
    const __m128i alphas = _mm_set1_epi16(short(alpha));
    const auto times = [&](__m128i channels, __m128i by) {
        // The largest sum, 65025 + 254 + 128 = 65407, still fits in 16 unsigned bits, and shifts
        // down to 255.
        const __m128i t = _mm_mullo_epi16(channels, by);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    const auto over = [&](__m128i picture, __m128i below) {
        if (alpha != 255) {
            picture = times(picture, alphas);
        }
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(picture, 0xff), 0xff);
        // The exclusive or gives 255 - a. Premultiplied channels are at most a, so the sum stays
        // within 255.
        return _mm_add_epi16(picture, times(below, _mm_xor_si128(a, full)));
    };
    for (; i + 4 <= count; i += 4) {
        // Backwards, i = 4 loads source[-7] to source[-4], and 0x1B reverses them; source is thus
        // the rightmost pixel read.
        const __m128i picture = backwards
            ? _mm_shuffle_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(source - i - 3)), 0x1B)
            : _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + i));
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + i));
        const __m128i low = over(_mm_unpacklo_epi8(picture, zero), _mm_unpacklo_epi8(below, zero));
        const __m128i high = over(_mm_unpackhi_epi8(picture, zero), _mm_unpackhi_epi8(below, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(line + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        QRgb pixel = backwards ? source[-i] : source[i];
        // A wholly transparent pixel leaves the one below as it is.
        if (pixel == 0) {
            continue;
        }
        if (alpha != 255) {
            pixel = winterScenePixelTimes(pixel, alpha);
        }
        line[i] = winterScenePixelOver(pixel, line[i]);
    }
}

} // namespace korvane
