#pragma once

#include <QRgb>
#include <QtGlobal>

namespace korvane {

// The ways a row of bicubic samples can be computed: the same weights and sums, with the
// channels of a pixel one by one or side by side in SSE2 lanes.
enum class BicubicKernel { Scalar, Sse2 };

// The widest kernel this build and processor run.
BicubicKernel widestBicubicKernel();

// Bicubic samples of a 32-bit image (one QRgb per pixel, straight alpha) at fixed-point
// positions. The Catmull-Rom kernel is tabulated for fractions in 1/1024 pixel, its four
// weights in 1/2048 summing to exactly one, so a sample costs integer sums of the 4 by 4
// neighbourhood instead of evaluating the cubic. A position lies within 1/2048 pixel of the
// exact one; the rounded result is within one level of the exact cubic on any image, and a
// whole pixel position gives the pixel itself. Reads the image through the pointer it is given;
// neighbours beyond the border repeat the border.
class BicubicSampler
{
public:
    static constexpr int fractionBits = 10;
    static constexpr int fractionSteps = 1 << fractionBits;

    BicubicSampler(const uchar *bits, qsizetype bytesPerLine, int width, int height);

    // A coordinate in pixels as the fixed-point position the samples take: clamped into the
    // image (0 when not finite), then rounded to the nearest 1/1024.
    int fixedX(double x) const { return toFixed(x, m_lastColumn); }
    int fixedY(double y) const { return toFixed(y, m_lastRow); }

    // The samples at `count` fixed-point positions, written to `target`; with `opaque` every
    // alpha is 255.
    void sampleRow(const int *xs, const int *ys, int count, QRgb *target, bool opaque,
        BicubicKernel kernel) const;

private:
    static int toFixed(double value, int last);

    const uchar *m_bits;
    qsizetype m_bytesPerLine;
    int m_lastColumn;
    int m_lastRow;
};

} // namespace korvane
