/*
 * Checks how a sketch document becomes a list of strokes and how strokes become blended pixels.
 * The stroke tests build small documents with the layer and line helpers and look at colour, order
 * and rejection. The raster tests draw on a TestCanvas, which owns grey pixels and lends them out
 * through a PixelCanvas, then probe chosen pixels or compare the whole buffer. Two plain fills
 * written here serve as references, so they must not call the capsule fills they check. Random
 * cases use fixed seeds, so a failing index can be run again.
 */
#include "thumbnail/sketch_raster.h"
#include "thumbnail/sketch_strokes.h"
#include "thumbnail/thumbnail_manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <vector>

namespace korvane {
namespace {

// The braces fill ThumbnailLayer by position, so the arguments must keep the order of its fields.
ThumbnailLayer layer(std::string id, std::string color, std::string hex = "", bool visible = true,
    double opacity = 1)
{
    return { std::move(id), std::move(color), std::move(hex), visible, opacity };
}

// The end points are fixed because the tests using this helper look at colour, order and style.
// The colour counts when useLayerColor is false; otherwise the layer's colour is expected,
// whatever stands here.
ThumbnailLine line(std::string layerId, bool useLayerColor = true, std::string color = "teal")
{
    ThumbnailLine result;
    result.startX = 0.1;
    result.startY = 0.2;
    result.endX = 0.3;
    result.endY = 0.4;
    result.layerId = std::move(layerId);
    result.useLayerColor = useLayerColor;
    result.color = std::move(color);
    return result;
}

TEST(SketchStrokesTest, NamesAndColours)
{
    EXPECT_EQ(sketchStyleIndex("architectural"), 1);
    EXPECT_EQ(sketchStyleIndex("fieldContrast"), 2);
    EXPECT_EQ(sketchStyleIndex("minimalTechnical"), 3);
    EXPECT_EQ(sketchStyleIndex("surveyTarget"), 4);
    // Style names match by exact case, and a name that does not match falls back to index 0 rather
    // than failing.
    EXPECT_EQ(sketchStyleIndex("Architectural"), 0);
    EXPECT_EQ(resolveNamedColor("orange"), (Rgb{ 255, 145, 77 }));
    EXPECT_EQ(resolveNamedColor("gray"), (Rgb{ 184, 194, 204 }));
    // Colour names are matched by case too, but an unknown one gives no value instead of a
    // default. Hexadecimal digits, below, may be in either case.
    EXPECT_FALSE(resolveNamedColor("Teal"));
    // The pairs are red, green and blue: 1b is 27, c5 is 197 and bd is 189.
    EXPECT_EQ(parseHexColor("#1bc5bd"), (Rgb{ 27, 197, 189 }));
    EXPECT_EQ(parseHexColor("#1BC5BD"), (Rgb{ 27, 197, 189 }));
    EXPECT_FALSE(parseHexColor("#1bc5bdff"));
    // Seven characters long like a valid colour, so a check of the length alone would let it
    // through; the leading # is missing.
    EXPECT_FALSE(parseHexColor("1bc5bd0"));
    EXPECT_FALSE(parseHexColor("#1bc5bg"));
}

TEST(SketchStrokesTest, BuildsStrokesByLayerThenLine)
{
    ThumbnailDocument document;
    document.lineVisualStyle = "surveyTarget";
    // "ignored" is no known colour name, yet the building must succeed: a layer's hexadecimal
    // colour takes precedence over its name.
    document.layers = { layer("top", "red", "", true, 0.5), layer("hidden", "blue", "", false),
        layer("base", "ignored", "#1bc5bd", true, 0.9) };
    document.lines = { line("base"), line("top"), line("hidden"), line("nobody"),
        line("top", false, "orange") };
    document.lines[4].pattern = "dashed";
    std::vector<SketchStroke> strokes;
    ASSERT_TRUE(buildSketchStrokes(document, strokes));
    // Stops the test here on a wrong count, since the checks below index the first three strokes.
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_EQ(strokes[0].color, (Rgb{ 255, 107, 107 }));
    EXPECT_EQ(strokes[0].opacity, 0.5);
    EXPECT_EQ(strokes[1].color, (Rgb{ 255, 145, 77 }));
    EXPECT_TRUE(strokes[1].dashed);
    EXPECT_EQ(strokes[2].color, (Rgb{ 27, 197, 189 }));
    EXPECT_EQ(strokes[2].opacity, 0.9);
    for (const SketchStroke &stroke : strokes) {
        EXPECT_EQ(stroke.styleIndex, 4);
    }
}

// One colour that cannot be resolved fails the whole document rather than dropping a layer or a
// line.
TEST(SketchStrokesTest, UnresolvableColoursStopTheBuilding)
{
    struct Case
    {
        std::string label;
        ThumbnailDocument document;
    };
    ThumbnailDocument hiddenUnknown;
    // Layer "b" is hidden and no line uses it, so this case shows that layer colours are resolved
    // before visibility or use matters.
    hiddenUnknown.layers = { layer("a", "red"), layer("b", "magenta", "", false) };
    hiddenUnknown.lines = { line("a") };
    ThumbnailDocument eightDigits;
    // The name "red" is valid, but a malformed hexadecimal colour must fail instead of falling
    // back to it.
    eightDigits.layers = { layer("a", "red", "#1bc5bdff") };
    ThumbnailDocument hexLineColour;
    hexLineColour.layers = { layer("a", "red") };
    // Well formed as a layer's hexadecimal colour, but a line's own colour has to be a name.
    hexLineColour.lines = { line("a", false, "#ff0000") };
    for (const Case &buildCase : { Case{ "hidden layer with an unknown colour", hiddenUnknown },
             Case{ "eight hexadecimal digits", eightDigits },
             Case{ "hexadecimal line colour", hexLineColour } }) {
        SCOPED_TRACE(buildCase.label);
        std::vector<SketchStroke> strokes;
        EXPECT_FALSE(buildSketchStrokes(buildCase.document, strokes));
    }
}

// A canvas of opaque mid-grey pixels.
struct TestCanvas
{
    TestCanvas(uint32_t width, uint32_t height)
        : pixels(size_t{ 4 } * width * height)
    {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Mid-grey leaves room both ways, so a dark halo and a bright colour each show as a
            // change. Bytes run blue, green, red, alpha.
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 100;
            pixels[i + 3] = 255;
        }
        // The canvas points into this object's own vector. A copied TestCanvas therefore still
        // draws into the source's pixels until its pointer is set again.
        canvas = { pixels.data(), width, height, size_t{ 4 } * width };
    }
    // Rows are packed without padding, so the width serves as the stride. The coordinates are not
    // checked and must lie on the canvas.
    const uint8_t *at(uint32_t x, uint32_t y) const
    {
        return pixels.data() + (size_t{ y } * canvas.width + x) * 4;
    }
    // Compares blue and red with the starting 100; a change in green or alpha alone does not count
    // as touched.
    bool touched(uint32_t x, uint32_t y) const { return at(x, y)[0] != 100 || at(x, y)[2] != 100; }

    std::vector<uint8_t> pixels;
    PixelCanvas canvas;
};

TEST(SketchRasterTest, BlendPixel)
{
    uint8_t pixel[4] = { 100, 100, 100, 255 };
    // The weight is opacity times coverage in 255ths: 0.5 * 255 = 127.5, which rounds up to 128.
    blendPixel(pixel, Rgb{ 255, 0, 0 }, 0.5, 1);
    // n = 128: red (255 * 128 + 100 * 127 + 127) / 255 = 178, blue (100 * 127 + 127) / 255 = 50.
    EXPECT_EQ(pixel[2], 178);
    EXPECT_EQ(pixel[0], 50);
    EXPECT_EQ(pixel[3], 255);
    uint8_t clear[4] = { 0, 0, 0, 0 };
    // 0.001 * 255 is about 0.26, which rounds to a weight of 0.
    blendPixel(clear, Rgb{ 255, 255, 255 }, 0.001, 1);
    EXPECT_EQ(clear[3], 0) << "n rounds to 0: the pixel stays";
    blendPixel(clear, Rgb{ 255, 255, 255 }, 1, 0.5);
    EXPECT_EQ(clear[3], 128);
    // The weight is the coverage in 255ths rounded half away from zero, over the whole range.
    for (int k = 0; k <= 255 * 64; ++k) {
        const double coverage = k / (255.0 * 64);
        // There are 64 steps to each 255th, so the halfway points are included: k = 32 lies
        // between weights 0 and 1. Blending onto alpha 0 leaves exactly the weight in the alpha
        // byte, which makes it readable below.
        const int n = static_cast<int>(std::lround(coverage * 255));
        uint8_t pixel[4] = { 0, 0, 0, 0 };
        blendPixel(pixel, Rgb{ 255, 255, 255 }, 1, coverage);
        ASSERT_EQ(pixel[3], n) << k;
    }
}

TEST(SketchRasterTest, DashesFollowTheirPeriod)
{
    // 50 pixels from x = 10 at s = 1: dashes over 0..13, 21..34 and 42..50 pixels. Style 3 keeps
    // the halo narrow (2.9 pixels), so the middle of each gap stays untouched.
    TestCanvas canvas(256, 192);
    // End points are fractions of the canvas, hence the divisions; the fifth value is the line
    // width and the sixth its opacity.
    SketchStroke stroke{ 10.0 / 256, 100.0 / 192, 60.0 / 256, 100.0 / 192, 1, 1, true,
        Rgb{ 255, 0, 0 }, 3 };
    drawSketchStrokes(canvas.canvas, std::span(&stroke, 1));
    // These lie 6, 27 and 43 pixels from the start, inside the three dashes.
    for (const uint32_t x : { 16u, 37u, 53u }) {
        EXPECT_GT(canvas.at(x, 100)[2], 150) << "dash at " << x;
    }
    // These lie 17 and 38 pixels from the start, in the middle of the gaps 13..21 and 34..42.
    for (const uint32_t x : { 27u, 48u }) {
        EXPECT_FALSE(canvas.touched(x, 100)) << "gap at " << x;
    }
}

TEST(SketchRasterTest, ScaleFollowsTheShorterSide)
{
    // A zero-length line in style 3 shows two dots: black 8.8s wide under a coloured 4.7s dot.
    const auto dotReach = [](uint32_t width, uint32_t height) {
        TestCanvas canvas(width, height);
        SketchStroke stroke{ 0.5, 0.5, 0.5, 0.5, 1, 1, false, Rgb{ 255, 0, 0 }, 3 };
        drawSketchStrokes(canvas.canvas, std::span(&stroke, 1));
        uint32_t reach = 0;
        // Walks right from the centre to the first untouched pixel, so the dot must end before the
        // canvas does. By the reach used in the plain fills below, an 8.8-pixel dot covers up to
        // 4.4 + 0.75 = 5.15 pixels: offset 4 is 4.53 away and touched, offset 5 is 5.52 away and
        // not.
        while (canvas.touched(width / 2 + reach, height / 2)) {
            ++reach;
        }
        return reach;
    };
    EXPECT_EQ(dotReach(256, 192), dotReach(800, 800)) << "s is 1 up to 800 pixels";
    EXPECT_GT(dotReach(1600, 1600), dotReach(800, 800) + 3);
}

TEST(SketchRasterTest, ZeroLengthLineInStyle0HasNoArrowheads)
{
    TestCanvas canvas(64, 64);
    SketchStroke stroke{ 0.5, 0.5, 0.5, 0.5, 3, 1, false, Rgb{ 255, 0, 0 }, 0 };
    drawSketchStrokes(canvas.canvas, std::span(&stroke, 1));
    EXPECT_TRUE(canvas.touched(32, 32));
    // Eight pixels out is beyond the 7-pixel halo, which fades out 4.25 pixels from the centre,
    // but closer than the length of an arrowhead.
    EXPECT_FALSE(canvas.touched(32 + 8, 32))
        << "only the round dots of the passes, no 15-pixel arrowheads";
}

TEST(SketchRasterTest, HaloLineAndHighlightOfASolidLine)
{
    // A horizontal line, width 3, style 0, s = 1: halo 7 wide at 0.72, line 3 wide, highlight 0.84.
    TestCanvas canvas(256, 192);
    SketchStroke stroke{ 40.0 / 256, 100.0 / 192, 200.0 / 256, 100.0 / 192, 3, 1, false,
        Rgb{ 255, 0, 0 }, 0 };
    drawSketchStrokes(canvas.canvas, std::span(&stroke, 1));
    // Column 120 is the middle of the line, 80 pixels from either end and so clear of the
    // arrowheads. The line runs along y = 100, which puts the centre of row 99 half a pixel away.
    const uint8_t *centre = canvas.at(120, 99);
    EXPECT_GT(centre[2], 200);
    EXPECT_LT(centre[1], 80);
    const uint8_t *haloEdge = canvas.at(120, 96); // 3.5 pixels from the line: halo only
    EXPECT_LT(haloEdge[2], 60);
    // Equal red and green mean that black alone was blended here. Coverage 4.25 - 3.5 = 0.75 at
    // opacity 0.72 gives weight 138, which takes 100 down to 46.
    EXPECT_EQ(haloEdge[2], haloEdge[1]);
    EXPECT_FALSE(canvas.touched(120, 92));
    EXPECT_EQ(canvas.at(120, 99)[3], 255) << "alpha stays opaque";
}

// The plain form of fillCapsule, which tests every pixel of the box around the capsule.
void fillCapsuleOverItsBox(const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to,
    double width, Rgb color, double opacity)
{
    // Clamps while the value is still a double, because converting one outside the range of
    // int64_t is undefined. A span off the canvas comes out with first above last, so the loops do
    // not run: a high end of -300 gives last = -1 against first = 0.
    const auto range = [](double low, double high, uint32_t size, int64_t &first, int64_t &last) {
        const double limit = static_cast<double>(size) + 1;
        first =
            std::max<int64_t>(static_cast<int64_t>(std::clamp(std::floor(low), -1.0, limit)), 0);
        last = std::min<int64_t>(static_cast<int64_t>(std::clamp(std::ceil(high), -1.0, limit)),
            static_cast<int64_t>(size) - 1);
    };
    // A line thinner than a pixel is drawn as if one pixel wide, so it cannot slip between pixel
    // centres.
    const double half = std::max(width / 2, 0.5);
    // Coverage is full up to half - 0.25 and fades to nothing at half + 0.75. For width 7 that
    // means 3.25 and 4.25 pixels from the segment.
    const double reach = half + 0.75;
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
    // The margin of 1 exceeds the 0.75 of the fade, so the box leaves out no covered pixel.
    range(std::min(from.y, to.y) - half - 1, std::max(from.y, to.y) + half + 1, canvas.height,
        firstRow, lastRow);
    range(std::min(from.x, to.x) - half - 1, std::max(from.x, to.x) + half + 1, canvas.width,
        firstColumn, lastColumn);
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double lengthSquared = dx * dx + dy * dy;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const double cx = column + 0.5;
            const double cy = row + 0.5;
            double nx = from.x;
            double ny = from.y;
            // A dot has no direction and would divide by zero below; its nearest point stays the
            // start.
            if (lengthSquared > 0) {
                const double t =
                    std::clamp(((cx - from.x) * dx + (cy - from.y) * dy) / lengthSquared, 0.0, 1.0);
                nx = from.x + t * dx;
                ny = from.y + t * dy;
            }
            const double coverage = std::clamp(reach - std::hypot(cx - nx, cy - ny), 0.0, 1.0);
            if (coverage > 0) {
                blendPixel(canvas.pixels + static_cast<size_t>(row) * canvas.stride
                        + static_cast<size_t>(column) * 4,
                    color, opacity, coverage);
            }
        }
    }
}

// Demands identical bytes, so a quicker way of finding the pixels may change neither which ones
// are blended nor their weights.
TEST(SketchRasterTest, CapsulesTouchThePixelsTheirWholeBoxWould)
{
    struct Case
    {
        CanvasPoint from;
        CanvasPoint to;
        double width;
    };
    std::vector<Case> cases = {
        { { 10, 40 }, { 200, 40 }, 7 }, // across
        { { 60, 5 }, { 60, 180 }, 3 }, // down
        { { 5, 5 }, { 250, 187 }, 2.2 }, // corner to corner
        { { 250, 3 }, { 4, 190 }, 4.1 }, // the other way
        { { 100, 10 }, { 103, 185 }, 1 }, // steep
        { { 10, 100 }, { 245, 97 }, 0.3 }, // flat and thinner than a pixel
        { { 128, 96 }, { 128, 96 }, 8.8 }, // a dot
        { { 128.3, 96.7 }, { 128.31, 96.71 }, 6 }, // almost a dot
        { { -40, 20 }, { 300, 170 }, 30 }, // wide, beyond both sides
        { { -500, -500 }, { -400, -300 }, 5 }, // off the canvas
        { { 20, 20 }, { 21, 21 }, 200 }, // wider than the canvas
    };
    std::mt19937 random(19);
    // Both ranges run past the 256 x 192 canvas, so many segments are cut by its edges.
    std::uniform_real_distribution<double> x(-30, 290);
    std::uniform_real_distribution<double> y(-30, 220);
    std::uniform_real_distribution<double> width(0.2, 12);
    for (int i = 0; i < 300; ++i) {
        cases.push_back({ { x(random), y(random) }, { x(random), y(random) }, width(random) });
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i];
        TestCanvas drawn(256, 192);
        TestCanvas expected(256, 192);
        fillCapsule(drawn.canvas, c.from, c.to, c.width, Rgb{ 200, 40, 10 }, 0.8);
        fillCapsuleOverItsBox(expected.canvas, c.from, c.to, c.width, Rgb{ 200, 40, 10 }, 0.8);
        EXPECT_EQ(drawn.pixels, expected.pixels);
    }
}

// A segment's coats, widest first, drawn in one walk blend each pixel as filling their
// capsules one after the other does, dots and coats thinner than a pixel included.
TEST(SketchRasterTest, CoatsOfASegmentDrawAsTheirCapsulesInTurn)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> x(-30, 290);
    std::uniform_real_distribution<double> y(-30, 220);
    std::uniform_real_distribution<double> width(0.2, 14);
    std::uniform_real_distribution<double> opacity(0.05, 1);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        // Braces evaluate from left to right, which fixes the order of the random draws; the
        // arguments of a plain call would not.
        const CanvasPoint from{ x(random), y(random) };
        const CanvasPoint to = i % 10 == 0 ? from : CanvasPoint{ x(random), y(random) };
        std::vector<CapsuleCoat> coats = { { width(random), Rgb{ 0, 0, 0 }, opacity(random) },
            { width(random), Rgb{ 200, 40, 10 }, opacity(random) },
            { width(random), Rgb{ 255, 255, 255 }, opacity(random) } };
        // Sorted before the cut below, so the coats that remain are the widest and still run from
        // wide to narrow.
        std::sort(coats.begin(), coats.end(),
            [](const CapsuleCoat &a, const CapsuleCoat &b) { return a.width > b.width; });
        coats.resize(1 + i % 3);
        TestCanvas drawn(256, 192);
        TestCanvas expected(256, 192);
        fillCapsules(drawn.canvas, from, to, coats);
        for (const CapsuleCoat &coat : coats) {
            fillCapsule(expected.canvas, from, to, coat.width, coat.color, coat.opacity);
        }
        EXPECT_EQ(drawn.pixels, expected.pixels);
    }
}

// Every weight and pixel value, under a table of colours, blends by the integer formula, the
// alpha channel taking the weight on top of its own share.
TEST(SketchRasterTest, BlendPixelFollowsTheIntegerFormulaForEveryValue)
{
    for (int n = 0; n <= 255; ++n) {
        for (const int source :
            { 0, 1, 2, 3, 17, 64, 100, 127, 128, 129, 200, 252, 253, 254, 255 }) {
            // The three channels get different values from one source, so swapped channels would
            // show up.
            const Rgb color{ static_cast<uint8_t>(255 - source),
                static_cast<uint8_t>(source ^ 0x5a), static_cast<uint8_t>(source) };
            for (int target = 0; target <= 255; ++target) {
                uint8_t pixel[4] = { static_cast<uint8_t>(target),
                    static_cast<uint8_t>(255 - target), static_cast<uint8_t>(target ^ 0xa5),
                    static_cast<uint8_t>(target) };
                uint8_t expected[4];
                std::copy(pixel, pixel + 4, expected);
                // With n = 0 the formula gives the target back, as (to * 255 + 127) / 255 is to,
                // so a skipped pixel and a blended one agree.
                if (n != 0) {
                    const auto mix = [n](int from, int to) {
                        return static_cast<uint8_t>((from * n + to * (255 - n) + 127) / 255);
                    };
                    expected[0] = mix(color.blue, expected[0]);
                    expected[1] = mix(color.green, expected[1]);
                    expected[2] = mix(color.red, expected[2]);
                    // This is mix with a source of 255, whose share 255 * n divides out to n. It
                    // cannot overflow: a target of 255 gives 255 - n + n.
                    expected[3] = static_cast<uint8_t>((expected[3] * (255 - n) + 127) / 255 + n);
                }
                // n / 255.0 times 255 rounds back to n, so each weight is reached exactly.
                blendPixel(pixel, color, n / 255.0, 1);
                ASSERT_TRUE(std::equal(pixel, pixel + 4, expected))
                    << "n " << n << ", source " << source << ", target " << target;
            }
        }
    }
}

// Each coat blended over every pixel of the canvas by the plain formula: the distance of the
// pixel centre from the segment, the coverage within the coat's reach, the weight in 255ths.
void fillCoatsPixelByPixel(const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to,
    const std::vector<CapsuleCoat> &coats)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double lengthSquared = dx * dx + dy * dy;
    // Each coat is finished before the next begins, so later, narrower coats lie on top of the
    // earlier ones.
    for (const CapsuleCoat &coat : coats) {
        const double reach = std::max(coat.width / 2, 0.5) + 0.75;
        for (uint32_t row = 0; row < canvas.height; ++row) {
            for (uint32_t column = 0; column < canvas.width; ++column) {
                const double cx = column + 0.5;
                const double cy = row + 0.5;
                double t = 0;
                if (lengthSquared > 0) {
                    t = std::clamp(
                        ((cx - from.x) * dx + (cy - from.y) * dy) / lengthSquared, 0.0, 1.0);
                }
                const double distance = std::hypot(cx - from.x - t * dx, cy - from.y - t * dy);
                const double coverage = std::clamp(reach - distance, 0.0, 1.0);
                const long n = std::lround(std::clamp(coat.opacity * coverage, 0.0, 1.0) * 255);
                uint8_t *pixel = canvas.pixels + row * canvas.stride + column * 4;
                // In byte order blue, green, red, alpha; the 255 makes alpha grow towards opaque
                // by the same formula as the colours.
                const int sources[4] = { coat.color.blue, coat.color.green, coat.color.red, 255 };
                for (int channel = 0; channel < 4; ++channel) {
                    pixel[channel] = static_cast<uint8_t>(
                        (sources[channel] * n + pixel[channel] * (255 - n) + 127) / 255);
                }
            }
        }
    }
}

// Random capsules of one to six coats, widest first, over random pixels: the fill's rows and
// runs give what the plain formula gives pixel by pixel, at most a colour level apart where
// the rounding of a distance tips a weight (none do in this table).
TEST(SketchRasterTest, CapsuleFillsMatchThePlainFormulaPixelByPixel)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> x(-20, 150);
    std::uniform_real_distribution<double> y(-20, 115);
    std::uniform_real_distribution<double> width(0.1, 16);
    std::uniform_real_distribution<double> opacity(0.02, 1);
    std::uniform_int_distribution<int> byte(0, 255);
    const auto anyColor = [&] {
        return Rgb{ static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
            static_cast<uint8_t>(byte(random)) };
    };
    size_t differing = 0;
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        const CanvasPoint from{ x(random), y(random) };
        CanvasPoint to{ x(random), y(random) };
        if (i % 10 == 0) {
            to = from; // a dot
        } else if (i % 10 == 1) {
            to.y = from.y; // level
        } else if (i % 10 == 2) {
            // A horizontal shift of a thousandth of the height, so the segment is nearly but not
            // exactly vertical.
            to.x = from.x + 1e-3 * (to.y - from.y); // almost upright
        } else if (i % 10 == 3) {
            // Tests precision with one end some thirty million pixels away while the visible part
            // still crosses the canvas.
            to = { to.x + 3e7, to.y + 20 }; // far beyond the canvas, across it
        }
        std::vector<CapsuleCoat> coats(1 + i % 6);
        for (CapsuleCoat &coat : coats) {
            coat = { width(random), anyColor(), i % 7 == 0 ? 1.0 : opacity(random) };
        }
        std::sort(coats.begin(), coats.end(),
            [](const CapsuleCoat &a, const CapsuleCoat &b) { return a.width > b.width; });
        TestCanvas drawn(128, 96);
        for (uint8_t &value : drawn.pixels) {
            value = static_cast<uint8_t>(byte(random));
        }
        TestCanvas expected = drawn;
        // The copy took the pixels but still points at those of drawn; without this line both
        // fills would land in one buffer and expected would stay unpainted.
        expected.canvas.pixels = expected.pixels.data();
        fillCapsules(drawn.canvas, from, to, coats);
        fillCoatsPixelByPixel(expected.canvas, from, to, coats);
        for (size_t at = 0; at < drawn.pixels.size(); at += 4) {
            bool same = true;
            for (size_t channel = at; channel < at + 4; ++channel) {
                // The bytes widen to int before subtracting, so the difference may be negative.
                // One level of rounding is tolerated here, while the count after the loops still
                // asks for no differing pixel at all.
                ASSERT_LE(std::abs(drawn.pixels[channel] - expected.pixels[channel]), 1)
                    << "pixel " << at / 4 % 128 << ", " << at / 4 / 128;
                same = same && drawn.pixels[channel] == expected.pixels[channel];
            }
            differing += same ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST(SketchRasterTest, PrimitivesClipToTheCanvas)
{
    TestCanvas canvas(16, 16);
    // The horizontal extent of 2e300 squares to infinity in a double, so the fill has to cope with
    // a length that overflows as well as with clipping.
    fillCapsule(canvas.canvas, { -1e300, -50 }, { 1e300, 400 }, 4, Rgb{}, 1);
    fillTriangle(canvas.canvas, { -1e9, -1e9 }, { 1e9, 0 }, { 0, 1e9 }, Rgb{}, 1);
    fillCapsule(canvas.canvas, { 100, 100 }, { 200, 200 }, 4, Rgb{}, 1);
    // No pixel is checked: the test passes when the three fills return without writing outside the
    // 16 x 16 canvas badly enough to stop the run.
    SUCCEED();
}

} // namespace
} // namespace korvane
