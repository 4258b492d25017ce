#include "raster/coverage_composite.h"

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

// The kernels compared with the scalar one: those this processor runs.
std::vector<CompositeKernel> widerKernels()
{
    std::vector<CompositeKernel> kernels;
    for (const CompositeKernel kernel : { CompositeKernel::Sse2, CompositeKernel::Avx2 }) {
        if (kernel <= widestCompositeKernel()) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

// Makes the compositor use one kernel while it lives, then the widest again.
class KernelChoice
{
public:
    explicit KernelChoice(CompositeKernel kernel) { setCompositeKernel(kernel); }
    ~KernelChoice() { setCompositeKernel(widestCompositeKernel()); }
    KernelChoice(const KernelChoice &) = delete;
    KernelChoice &operator=(const KernelChoice &) = delete;
};

// Every row length up to several groups of eight pixels, and a few long rows.
std::vector<int> rowLengths()
{
    std::vector<int> lengths;
    for (int count = 0; count <= 64; ++count) {
        lengths.push_back(count);
    }
    for (const int count : { 127, 255, 1000, 4099 }) {
        lengths.push_back(count);
    }
    return lengths;
}

// Where a row starts in its buffer: every pixel of a 32-byte group. Buffers hold exactly what
// the row needs, so the sanitizers see any pixel read or written past its end.
constexpr int kAlignments = 8;

// `row` blended through `kernel` from `alignment` pixels into buffers of just that size.
std::vector<quint32> blendedRow(CompositeKernel kernel, const Row &row, int alignment,
    const ConstantRun &run, const CoatBlendTable &table)
{
    const int count = int(row.pixels.size());
    std::vector<quint32> pixels(size_t(alignment + count));
    std::copy(row.pixels.begin(), row.pixels.end(), pixels.begin() + alignment);
    // The distances start elsewhere in their group, so the two streams line up differently.
    const int distanceAlignment = (alignment * 3 + 1) % kAlignments;
    std::vector<float> distances(size_t(distanceAlignment + count));
    std::copy(row.distances.begin(), row.distances.end(), distances.begin() + distanceAlignment);
    const KernelChoice choice(kernel);
    compositeRow(
        pixels.data() + alignment, distances.data() + distanceAlignment, count, run, table);
    return std::vector<quint32>(pixels.begin() + alignment, pixels.end());
}

// Every kernel gives the scalar kernel's pixels on rows of every length and alignment: rows of
// distances; rows with a run at one distance, which blend as their pixels do one by one; and
// rows no coat reaches or whose distances are not numbers, which stay as they are.
TEST(CoverageCompositeTest, EveryKernelGivesTheScalarPixels)
{
    std::mt19937 random(12);
    for (const auto &coats :
        { std::span<const RasterCoat>(kLineCoats), std::span<const RasterCoat>(kBoxCoats) }) {
        const CoatBlendTable table(coats);
        for (const int count : rowLengths()) {
            for (int alignment = 0; alignment < kAlignments; ++alignment) {
                SCOPED_TRACE(testing::Message() << count << " pixels from " << alignment);
                const Row row = randomRow(count, random);
                const std::vector<quint32> expected =
                    blendedRow(CompositeKernel::Scalar, row, alignment, ConstantRun{}, table);

                Row inRun = row;
                const ConstantRun run{ count / 3, count - 1 - count / 5,
                    count > 0 ? row.distances.back() : 0 };
                if (run.first <= run.last) {
                    std::fill(inRun.distances.begin() + run.first,
                        inRun.distances.begin() + run.last + 1, run.distance);
                }
                const std::vector<quint32> perPixel =
                    blendedRow(CompositeKernel::Scalar, inRun, alignment, ConstantRun{}, table);
                EXPECT_EQ(
                    blendedRow(CompositeKernel::Scalar, inRun, alignment, run, table), perPixel);

                Row beyond = row;
                std::fill(beyond.distances.begin(), beyond.distances.end(), kBeyondAnyCoat);
                if (count > 0) {
                    beyond.distances[size_t(count / 2)] = std::numeric_limits<float>::quiet_NaN();
                }
                EXPECT_EQ(
                    blendedRow(CompositeKernel::Scalar, beyond, alignment, ConstantRun{}, table),
                    row.pixels);

                for (const CompositeKernel kernel : widerKernels()) {
                    SCOPED_TRACE(testing::Message() << "kernel " << int(kernel));
                    EXPECT_EQ(blendedRow(kernel, row, alignment, ConstantRun{}, table), expected);
                    EXPECT_EQ(blendedRow(kernel, inRun, alignment, run, table), perPixel);
                    EXPECT_EQ(
                        blendedRow(kernel, beyond, alignment, ConstantRun{}, table), row.pixels);
                }
            }
        }
    }
}

// Rows whose distances change steadily along them, worked out as they are blended, give the
// pixels that blending the same distances row by row through the scalar kernel gives, through
// every kernel, for rows of every length and alignment. The image holds just the two rows, each
// ending at its right edge, so the last group of a wide kernel is a partial one and the last
// row's ends at the end of the buffer.
TEST(CoverageCompositeTest, AcrossRowsMatchRowsOfDistances)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<float> across(-8, 8);
    std::uniform_real_distribution<float> step(-1, 1);
    const CoatBlendTable table(kLineCoats);
    for (const int count : rowLengths()) {
        for (int alignment = 0; alignment < kAlignments; ++alignment) {
            SCOPED_TRACE(testing::Message() << count << " pixels from " << alignment);
            const int width = alignment + count;
            const Row image = randomRow(width * 2, random);
            const std::vector<AcrossRow> rows{ { 0, alignment, count, across(random) },
                { 1, alignment, count, across(random) } };
            const float rowStep = step(random);
            std::vector<quint32> expected = image.pixels;
            {
                const KernelChoice choice(CompositeKernel::Scalar);
                for (const AcrossRow &row : rows) {
                    std::vector<float> distances;
                    for (int i = 0; i < count; ++i) {
                        distances.push_back(std::abs(row.across + float(i) * rowStep));
                    }
                    compositeRow(expected.data() + row.y * width + row.first, distances.data(),
                        count, ConstantRun{}, table);
                }
            }
            for (const CompositeKernel kernel :
                { CompositeKernel::Scalar, CompositeKernel::Sse2, CompositeKernel::Avx2 }) {
                if (kernel > widestCompositeKernel()) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "kernel " << int(kernel));
                const KernelChoice choice(kernel);
                std::vector<quint32> pixels = image.pixels;
                compositeAcrossRows(pixels.data(), width, rows, rowStep, table);
                EXPECT_EQ(pixels, expected);
            }
        }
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
