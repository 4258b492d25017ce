#include "canvas/coverage_composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace korvane {
namespace {

// SourceOver of a premultiplied colour weighted by coverage, worked out a channel at a time.
quint32 blendedByHand(quint32 target, quint32 source, double coverage)
{
    const int weight = int(std::nearbyint(coverage * 256));
    const int added[4] = { int(source & 0xff) * weight >> 8, int(source >> 8 & 0xff) * weight >> 8,
        int(source >> 16 & 0xff) * weight >> 8, int(source >> 24) * weight >> 8 };
    quint32 result = 0;
    for (int channel = 0; channel < 4; ++channel) {
        const int kept =
            int(std::lround(double(int(target >> (8 * channel) & 0xff) * (255 - added[3])) / 255));
        result |= quint32(std::min(kept + added[channel], 255)) << (8 * channel);
    }
    return result;
}

struct Row
{
    std::vector<quint32> pixels;
    std::vector<float> distances;
};

Row randomRow(int count, std::mt19937 &random)
{
    std::uniform_int_distribution<quint32> channel(0, 255);
    std::uniform_real_distribution<float> distance(-6, 6);
    Row row;
    for (int i = 0; i < count; ++i) {
        const quint32 alpha = channel(random);
        quint32 pixel = alpha << 24;
        for (int c = 0; c < 3; ++c) {
            pixel |= std::min(channel(random), alpha) << (8 * c);
        }
        row.pixels.push_back(pixel);
        // Whole distances too, where coverage is exactly none, half or full.
        row.distances.push_back(i % 3 == 0 ? std::round(distance(random)) : distance(random));
    }
    return row;
}

const RasterCoat kLineCoats[] = {
    { 0x70000000, 4.5f, 1.0f, false }, // translucent halo
    { 0xff3c78fa, 2.6f, 1.0f, false }, // opaque core
    { 0x40404040, 0.9f, 0.8f, false }, // thin highlight
};
const RasterCoat kBoxCoats[] = {
    { 0xe01a1f24, 0.5f, 1.0f, false }, // fill
    { 0xff3c78fa, 1.75f, 1.0f, true }, // border ring
};

// Largest difference between two pixels over their four channels.
int channelDifference(quint32 a, quint32 b)
{
    int worst = 0;
    for (int channel = 0; channel < 4; ++channel) {
        worst = std::max(
            worst, std::abs(int(a >> (8 * channel) & 0xff) - int(b >> (8 * channel) & 0xff)));
    }
    return worst;
}

// The coats' blend, worked out once for all coats, is SourceOver of each coat's coverage in
// turn, give or take the rounding of each step.
TEST(CoverageCompositeTest, TableBlendsCoatsInOrder)
{
    std::mt19937 random(11);
    for (const auto &coats : { std::span<const RasterCoat>(kLineCoats),
             std::span<const RasterCoat>(kBoxCoats), std::span<const RasterCoat>(kLineCoats, 1) }) {
        const CoatBlendTable table(coats);
        const Row row = randomRow(4000, random);
        for (size_t i = 0; i < row.pixels.size(); ++i) {
            quint32 expected = row.pixels[i];
            for (const RasterCoat &coat : coats) {
                const float reach = coat.ring ? std::abs(row.distances[i]) : row.distances[i];
                const double coverage =
                    std::clamp(double(coat.edge - reach), 0.0, double(coat.maxCoverage));
                if (coverage > 0) {
                    expected = blendedByHand(expected, coat.premultiplied, coverage);
                }
            }
            quint32 pixel = row.pixels[i];
            compositeRow(&pixel, &row.distances[i], 1, ConstantRun{}, table);
            ASSERT_LE(channelDifference(pixel, expected), 2)
                << std::hex << row.pixels[i] << " at " << row.distances[i];
            // Still premultiplied: no colour channel above alpha.
            for (int channel = 0; channel < 3; ++channel) {
                ASSERT_LE(pixel >> (8 * channel) & 0xff, pixel >> 24);
            }
        }
    }
}

// Rows of every length through the wide kernel and the narrow ones give the same pixels;
// a run at one distance is blended as its pixels are one by one; pixels no coat reaches, or
// whose distance is not a number, stay as they are.
TEST(CoverageCompositeTest, EveryKernelGivesTheSamePixels)
{
    std::mt19937 random(12);
    for (const auto &coats :
        { std::span<const RasterCoat>(kLineCoats), std::span<const RasterCoat>(kBoxCoats) }) {
        const CoatBlendTable table(coats);
        for (int count = 1; count <= 40; ++count) {
            SCOPED_TRACE(count);
            const Row row = randomRow(count, random);
            setWideCompositeKernelsEnabled(false);
            std::vector<quint32> expected = row.pixels;
            compositeRow(expected.data(), row.distances.data(), count, ConstantRun{}, table);
            setWideCompositeKernelsEnabled(true);
            std::vector<quint32> pixels = row.pixels;
            compositeRow(pixels.data(), row.distances.data(), count, ConstantRun{}, table);
            EXPECT_EQ(pixels, expected);

            const ConstantRun run{ count / 3, count - 1, row.distances.back() };
            std::vector<float> distances = row.distances;
            std::fill(distances.begin() + run.first, distances.end(), run.distance);
            std::vector<quint32> perPixel = row.pixels;
            compositeRow(perPixel.data(), distances.data(), count, ConstantRun{}, table);
            for (const bool wide : { true, false }) {
                setWideCompositeKernelsEnabled(wide);
                std::vector<quint32> inRun = row.pixels;
                compositeRow(inRun.data(), distances.data(), count, run, table);
                EXPECT_EQ(inRun, perPixel) << wide;

                std::vector<float> far(size_t(count), kBeyondAnyCoat);
                far[0] = std::numeric_limits<float>::quiet_NaN();
                std::vector<quint32> untouched = row.pixels;
                compositeRow(untouched.data(), far.data(), count, ConstantRun{}, table);
                EXPECT_EQ(untouched, row.pixels) << wide;
            }
            setWideCompositeKernelsEnabled(true);
        }
    }
}

// Rows whose distances change steadily along them, worked out as they are blended, give the
// pixels that blending the same distances row by row gives, through either kernel. Each row
// ends at the image's right edge, so the last group of the wide kernel is a partial one.
TEST(CoverageCompositeTest, AcrossRowsMatchRowsOfDistances)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<float> across(-8, 8);
    std::uniform_real_distribution<float> step(-1, 1);
    const CoatBlendTable table(kLineCoats);
    constexpr int kWidth = 40;
    for (int count = 1; count <= kWidth; ++count) {
        SCOPED_TRACE(count);
        const Row row = randomRow(kWidth * 2, random);
        std::vector<AcrossRow> rows{ { 0, kWidth - count, count, across(random) },
            { 1, kWidth - count, count, across(random) } };
        const float rowStep = step(random);
        std::vector<quint32> expected = row.pixels;
        for (const AcrossRow &across : rows) {
            std::vector<float> distances;
            for (int i = 0; i < count; ++i) {
                distances.push_back(std::abs(across.across + float(i) * rowStep));
            }
            compositeRow(expected.data() + across.y * kWidth + across.first, distances.data(),
                count, ConstantRun{}, table);
        }
        for (const bool wide : { true, false }) {
            setWideCompositeKernelsEnabled(wide);
            std::vector<quint32> pixels = row.pixels;
            compositeAcrossRows(pixels.data(), kWidth, rows, rowStep, table);
            EXPECT_EQ(pixels, expected) << wide;
        }
        setWideCompositeKernelsEnabled(true);
    }
}

// An opaque coat fully covering a pixel hides what lay below, exactly.
TEST(CoverageCompositeTest, OpaqueCoverHidesThePixel)
{
    const CoatBlendTable table(kLineCoats);
    std::vector<quint32> pixels(16, 0x80402010);
    const std::vector<float> distances(16, 1.3f); // fully inside the core, beyond the highlight
    compositeRow(pixels.data(), distances.data(), 16, ConstantRun{}, table);
    for (const quint32 pixel : pixels) {
        EXPECT_EQ(pixel, kLineCoats[1].premultiplied);
    }
}

} // namespace
} // namespace korvane
