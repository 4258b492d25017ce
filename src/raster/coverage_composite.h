#pragma once

#include <QtGlobal>

#include <cstddef>
#include <span>
#include <vector>

namespace korvane {

// One coat of a shape as the row compositor blends it: the premultiplied colour, and the
// coverage `min(max(edge - distance, 0), maxCoverage)` where distance is the pixel centre's
// signed distance to the shape's outline, or its absolute value for a ring.
struct RasterCoat
{
    quint32 premultiplied = 0;
    float edge = 0;
    float maxCoverage = 1;
    bool ring = false;

    bool operator==(const RasterCoat &) const = default;
};

// More coats than a shape ever has.
constexpr size_t kMaxRasterCoats = 4;

// Pixels of a row (counted from its first) that all lie at one distance from the outline, so
// they are blended alike; empty when first > last.
struct ConstantRun
{
    int first = 0;
    int last = -1;
    float distance = 0;
};

// A distance no coat reaches: pixels there are left as they are.
constexpr float kBeyondAnyCoat = 1e30f;

// The coats' blend at distances on a grid, from `nearest` (below which nothing changes) to
// `reach` (from which no coat covers), `stepsPerPixel` entries to a pixel. Each entry is one
// premultiplied colour laid over the pixel with SourceOver. Plain data, so the kernels built
// for wider vectors share no code with the rest.
struct CoatBlendGrid
{
    const quint32 *entries = nullptr;
    float nearest = 0;
    float reach = 0;
    float stepsPerPixel = 1;
    int last = 0;
};

// The blend of a shape's coats at every distance where it changes, worked out once so the
// pixels of the shape take one blend each, whatever the number of coats: all coats, blended in
// order, add up to one premultiplied colour laid over the pixel with SourceOver. Distances are
// rounded to the grid, so a coat's weight (in 256ths) is at most one off the exact one.
class CoatBlendTable
{
public:
    explicit CoatBlendTable(std::span<const RasterCoat> coats);

    // Whether the table was worked out for these coats.
    bool isFor(std::span<const RasterCoat> coats) const;

    // The colour that stands for every coat at `distance`; transparent where none covers.
    quint32 at(float distance) const;
    CoatBlendGrid grid() const;

private:
    std::vector<RasterCoat> m_coats;
    std::vector<quint32> m_entries;
    float m_nearest = 0;
    float m_reach = 0;
    float m_stepsPerPixel = 1;
};

// Blends the table's coats over `count` pixels given each pixel's distance. The pixels of
// `run` must hold the run's distance in `distances` too.
void compositeRow(quint32 *pixels, const float *distances, int count, const ConstantRun &run,
    const CoatBlendTable &table);

// A row of a shape whose distance changes steadily along it: pixel i, counted from `first`,
// lies at |across + i * step| from the outline (the row's step is the shape's). Rows of a
// straight stroke away from its ends are such rows.
struct AcrossRow
{
    int y = 0;
    int first = 0;
    int count = 0;
    float across = 0;
};

// Blends the table's coats over each row's pixels in `image` (32-bit pixels, `pixelsPerLine`
// to a line), working out their distances on the way.
void compositeAcrossRows(quint32 *image, qsizetype pixelsPerLine, std::span<const AcrossRow> rows,
    float step, const CoatBlendTable &table);

// The compositor's kernels, narrowest first: a pixel at a time, four with SSE2, eight with
// AVX2. All give the scalar kernel's pixels.
enum class CompositeKernel { Scalar, Sse2, Avx2 };

// The widest kernel of this build that the processor runs.
CompositeKernel widestCompositeKernel();

// Makes the compositor use `kernel`, or the widest one if that is narrower, on every thread;
// the widest is the default. Tests set each kernel in turn to compare it with the scalar one.
void setCompositeKernel(CompositeKernel kernel);

} // namespace korvane
