/*
 * Compares the seasonal blur with a slow, direct Gaussian and demands identical pixels, with no
 * tolerance. The reference blurs a copy of each test image in two passes, along the rows and then
 * along the columns, rounding to whole channel values after each. A change to the blur's rounding,
 * edges or order of passes can therefore fail the test even when no eye would see it.
 */
#include "seasonal/seasonal_blur.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace korvane;

namespace {

// The Gaussian written plainly: a weight and a bounded index for every tap, rounded with
// std::lround.
QImage plainlyBlurred(QImage image, double sigma)
{
    // Three sigmas to each side, rounded up: sigma 0.77 gives 2.31, so radius 3 and 7 weights.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0;
    for (int k = -radius; k <= radius; ++k) {
        kernel[size_t(k + radius)] = float(std::exp(-(k * k) / (2 * sigma * sigma)));
        total += kernel[size_t(k + radius)];
    }
    // With weights that sum to one, an even area keeps its value.
    for (float &weight : kernel) {
        weight /= total;
    }
    for (const bool alongRows : { true, false }) {
        const int lines = alongRows ? image.height() : image.width();
        const int length = alongRows ? image.width() : image.height();
        const auto at = [&](int l, int i) -> QRgb & {
            return reinterpret_cast<QRgb *>(image.scanLine(alongRows ? l : i))[alongRows ? i : l];
        };
        for (int l = 0; l < lines; ++l) {
            // The line is written in place, so the taps read from a copy; otherwise they would
            // pick up pixels already blurred.
            std::vector<QRgb> source(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i) {
                source[size_t(i)] = at(l, i);
            }
            for (int i = 0; i < length; ++i) {
                float sum[4] = { 0, 0, 0, 0 };
                for (int k = -radius; k <= radius; ++k) {
                    // Beyond the ends the edge pixel repeats, so a kernel longer than the line
                    // still works: in a single pixel every tap reads index 0.
                    const QRgb p = source[size_t(std::clamp(i + k, 0, length - 1))];
                    const float weight = kernel[size_t(k + radius)];
                    sum[0] += weight * qAlpha(p);
                    sum[1] += weight * qRed(p);
                    sum[2] += weight * qGreen(p);
                    sum[3] += weight * qBlue(p);
                }
                const auto channel = [&](int c) {
                    return std::clamp(int(std::lround(sum[c])), 0, 255);
                };
                const int a = channel(0);
                // Channels are rounded separately, and in a premultiplied image no colour may
                // exceed its alpha.
                at(l, i) = qRgba(
                    std::min(channel(1), a), std::min(channel(2), a), std::min(channel(3), a), a);
            }
        }
    }
    return image;
}

} // namespace

// The blur gives the plain Gaussian's pixels exactly: for the glows', the windows' and the
// smoke's sigmas, on shapes and on noise, down to a single pixel.
TEST(SeasonalBlur, IsThePlainGaussian)
{
    // A fixed seed repeats the same noise in each run.
    std::mt19937 random(7);
    for (const QSize size : { QSize(1, 1), QSize(3, 40), QSize(37, 29), QSize(80, 66) }) {
        for (const double sigma : { 0.3, 0.77, 1.67, 5.5 }) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + std::to_string(sigma));
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < size.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    // Noise on the left half, a soft disc's coverage on the right.
                    const int alpha = x < size.width() / 2
                        ? int(random() % 256)
                        : std::clamp(
                            int(255
                                - 9 * std::hypot(x - 0.7 * size.width(), y - 0.5 * size.height())),
                            0, 255);
                    // Colours are scaled by alpha to be valid premultiplied values: 200 at alpha
                    // 128 becomes 100.
                    line[x] =
                        qRgba(int(random() % 256) * alpha / 255, int(random() % 256) * alpha / 255,
                            int(random() % 256) * alpha / 255, alpha);
                }
            }
            QImage blurred = image;
            blurSeasonalImage(blurred, sigma);
            EXPECT_TRUE(blurred == plainlyBlurred(image, sigma));
        }
    }
}
