/*
 * Holds a bicubic sampler to a double-precision Catmull-Rom cubic: within one level at arbitrary
 * positions, and equal to the source itself at whole pixels. Samples carries the positions to
 * sampled(), which turns them into the sampler's integer coordinates and runs them as one row
 * through the requested kernel. The tests loop over the kernels of this build, so scalar and SSE2
 * code face the same positions and limits. Images and positions come from fixed seeds, so a
 * failure repeats.
 */
#include "editing/perspective/bicubic_sampler.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {
namespace {

// Every channel random, alpha too: the hardest image for an approximation of the cubic.
QImage randomImage(int width, int height)
{
    QRandomGenerator random(7);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = random.generate();
        }
    }
    return image;
}

// The Catmull-Rom cubic in double precision at the exact position, the border repeated.
QRgb exactSample(const QImage &image, double x, double y)
{
    // Weights of the four neighbours for the fraction t; they sum to 1. At t = 0 they are 0, 1, 0,
    // 0, and at t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625.
    const auto weights = [](double t, double w[4]) {
        const double t2 = t * t;
        const double t3 = t2 * t;
        w[0] = 0.5 * (-t3 + 2 * t2 - t);
        w[1] = 0.5 * (3 * t3 - 5 * t2 + 2);
        w[2] = 0.5 * (-3 * t3 + 4 * t2 + t);
        w[3] = 0.5 * (t3 - t2);
    };
    // int() truncates towards zero, which equals the floor only from 0 up, so the position has to
    // be clamped before the call.
    const int baseX = int(x);
    const int baseY = int(y);
    double wx[4];
    double wy[4];
    weights(x - baseX, wx);
    weights(y - baseY, wy);
    double sums[4] = {};
    for (int row = 0; row < 4; ++row) {
        const int sy = std::clamp(baseY - 1 + row, 0, image.height() - 1);
        for (int column = 0; column < 4; ++column) {
            const int sx = std::clamp(baseX - 1 + column, 0, image.width() - 1);
            const QRgb pixel = image.pixel(sx, sy);
            const double w = wx[column] * wy[row];
            sums[0] += w * qRed(pixel);
            sums[1] += w * qGreen(pixel);
            sums[2] += w * qBlue(pixel);
            sums[3] += w * qAlpha(pixel);
        }
    }
    // The negative outer weights can push a sum below 0 or above 255. The clamp comes before the
    // half added for rounding, and 255.5 still truncates to 255.
    const auto channel = [](double v) { return int(std::clamp(v, 0.0, 255.0) + 0.5); };
    return qRgba(channel(sums[0]), channel(sums[1]), channel(sums[2]), channel(sums[3]));
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
}

std::vector<BicubicKernel> kernelsOfThisBuild()
{
    std::vector<BicubicKernel> kernels{ BicubicKernel::Scalar };
    if (widestBicubicKernel() == BicubicKernel::Sse2) {
        kernels.push_back(BicubicKernel::Sse2);
    }
    return kernels;
}

struct Samples
{
    std::vector<double> x;
    std::vector<double> y;
};

std::vector<QRgb> sampled(const QImage &image, const Samples &at, BicubicKernel kernel, bool opaque)
{
    const BicubicSampler sampler(
        image.constBits(), image.bytesPerLine(), image.width(), image.height());
    std::vector<int> xs;
    std::vector<int> ys;
    for (size_t i = 0; i < at.x.size(); ++i) {
        xs.push_back(sampler.fixedX(at.x[i]));
        ys.push_back(sampler.fixedY(at.y[i]));
    }
    // sampleRow writes through a bare pointer, so the result needs its full size beforehand.
    std::vector<QRgb> result(xs.size());
    sampler.sampleRow(xs.data(), ys.data(), int(xs.size()), result.data(), opaque, kernel);
    return result;
}

TEST(BicubicSamplerTest, EachKernelStaysWithinOneLevelOfTheExactCubic)
{
    // Positions all over, the borders and beyond them included (clamped like the warp's).
    const QImage image = randomImage(41, 29);
    QRandomGenerator random(11);
    Samples at;
    for (int i = 0; i < 20000; ++i) {
        // x runs from -1.5 to just under 42.5, while the last column is 40; y passes the last row,
        // 28, in the same way.
        at.x.push_back(random.generateDouble() * 44 - 1.5);
        at.y.push_back(random.generateDouble() * 32 - 1.5);
    }
    for (const BicubicKernel kernel : kernelsOfThisBuild()) {
        SCOPED_TRACE(kernel == BicubicKernel::Sse2 ? "SSE2" : "scalar");
        const std::vector<QRgb> samples = sampled(image, at, kernel, false);
        int worst = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            // The sampler was given the unclamped position; the reference is clamped here, so a
            // sampler that treats the border differently shows up as distance.
            const double x = std::clamp(at.x[i], 0.0, 40.0);
            const double y = std::clamp(at.y[i], 0.0, 28.0);
            worst = std::max(worst, channelDistance(samples[i], exactSample(image, x, y)));
        }
        EXPECT_LE(worst, 1);
    }
}

TEST(BicubicSamplerTest, WholePixelPositionsGiveThePixelsThemselves)
{
    const QImage image = randomImage(9, 7);
    Samples at;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The warp's positions for an upright photo come a hair off the whole pixel.
            at.x.push_back(x * (1 + 1e-13));
            // x lands just above its pixel and y just below: y = 3 arrives as about
            // 2.9999999999997, which plain truncation would put in row 2.
            at.y.push_back(y * (1 - 1e-13));
        }
    }
    for (const BicubicKernel kernel : kernelsOfThisBuild()) {
        SCOPED_TRACE(kernel == BicubicKernel::Sse2 ? "SSE2" : "scalar");
        const std::vector<QRgb> samples = sampled(image, at, kernel, false);
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i], image.pixel(int(std::lround(at.x[i])), int(std::lround(at.y[i]))))
                << "at " << at.x[i] << ", " << at.y[i];
        }
    }
}

TEST(BicubicSamplerTest, AnOpaqueSourceGivesOpaqueSamplesAndAnUnfinitePositionTheCorner)
{
    // The source has random alpha, so 255 in the samples can only come from the opaque flag.
    const QImage image = randomImage(6, 6);
    const Samples at{ { 2.5, NAN, INFINITY }, { 3.25, 1.0, NAN } };
    for (const BicubicKernel kernel : kernelsOfThisBuild()) {
        SCOPED_TRACE(kernel == BicubicKernel::Sse2 ? "SSE2" : "scalar");
        const std::vector<QRgb> samples = sampled(image, at, kernel, true);
        for (const QRgb sample : samples) {
            EXPECT_EQ(qAlpha(sample), 255);
        }
        // With x infinite and y NaN the sample is pixel (0, 0), so infinity does not clamp to the
        // right border. Alpha is masked on both sides because the source pixel keeps its random
        // one.
        EXPECT_EQ(samples[2] | 0xFF000000u, image.pixel(0, 0) | 0xFF000000u);
    }
}

} // namespace
} // namespace korvane
