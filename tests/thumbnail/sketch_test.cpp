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

ThumbnailLayer layer(std::string id, std::string color, std::string hex = "", bool visible = true,
    double opacity = 1)
{
    return { std::move(id), std::move(color), std::move(hex), visible, opacity };
}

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
    EXPECT_EQ(sketchStyleIndex("Architectural"), 0);
    EXPECT_EQ(resolveNamedColor("orange"), (Rgb{ 255, 145, 77 }));
    EXPECT_EQ(resolveNamedColor("gray"), (Rgb{ 184, 194, 204 }));
    EXPECT_FALSE(resolveNamedColor("Teal"));
    EXPECT_EQ(parseHexColor("#1bc5bd"), (Rgb{ 27, 197, 189 }));
    EXPECT_EQ(parseHexColor("#1BC5BD"), (Rgb{ 27, 197, 189 }));
    EXPECT_FALSE(parseHexColor("#1bc5bdff"));
    EXPECT_FALSE(parseHexColor("1bc5bd0"));
    EXPECT_FALSE(parseHexColor("#1bc5bg"));
}

TEST(SketchStrokesTest, BuildsStrokesByLayerThenLine)
{
    ThumbnailDocument document;
    document.lineVisualStyle = "surveyTarget";
    document.layers = { layer("top", "red", "", true, 0.5), layer("hidden", "blue", "", false),
        layer("base", "ignored", "#1bc5bd", true, 0.9) };
    document.lines = { line("base"), line("top"), line("hidden"), line("nobody"),
        line("top", false, "orange") };
    document.lines[4].pattern = "dashed";
    std::vector<SketchStroke> strokes;
    ASSERT_TRUE(buildSketchStrokes(document, strokes));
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

TEST(SketchStrokesTest, UnresolvableColoursStopTheBuilding)
{
    struct Case
    {
        std::string label;
        ThumbnailDocument document;
    };
    ThumbnailDocument hiddenUnknown;
    hiddenUnknown.layers = { layer("a", "red"), layer("b", "magenta", "", false) };
    hiddenUnknown.lines = { line("a") };
    ThumbnailDocument eightDigits;
    eightDigits.layers = { layer("a", "red", "#1bc5bdff") };
    ThumbnailDocument hexLineColour;
    hexLineColour.layers = { layer("a", "red") };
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
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 100;
            pixels[i + 3] = 255;
        }
        canvas = { pixels.data(), width, height, size_t{ 4 } * width };
    }
    const uint8_t *at(uint32_t x, uint32_t y) const
    {
        return pixels.data() + (size_t{ y } * canvas.width + x) * 4;
    }
    bool touched(uint32_t x, uint32_t y) const { return at(x, y)[0] != 100 || at(x, y)[2] != 100; }

    std::vector<uint8_t> pixels;
    PixelCanvas canvas;
};

TEST(SketchRasterTest, BlendPixel)
{
    uint8_t pixel[4] = { 100, 100, 100, 255 };
    blendPixel(pixel, Rgb{ 255, 0, 0 }, 0.5, 1);
    // n = 128: red (255 * 128 + 100 * 127 + 127) / 255 = 178, blue (100 * 127 + 127) / 255 = 50.
    EXPECT_EQ(pixel[2], 178);
    EXPECT_EQ(pixel[0], 50);
    EXPECT_EQ(pixel[3], 255);
    uint8_t clear[4] = { 0, 0, 0, 0 };
    blendPixel(clear, Rgb{ 255, 255, 255 }, 0.001, 1);
    EXPECT_EQ(clear[3], 0) << "n rounds to 0: the pixel stays";
    blendPixel(clear, Rgb{ 255, 255, 255 }, 1, 0.5);
    EXPECT_EQ(clear[3], 128);
    // The weight is the coverage in 255ths rounded half away from zero, over the whole range.
    for (int k = 0; k <= 255 * 64; ++k) {
        const double coverage = k / (255.0 * 64);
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
    SketchStroke stroke{ 10.0 / 256, 100.0 / 192, 60.0 / 256, 100.0 / 192, 1, 1, true,
        Rgb{ 255, 0, 0 }, 3 };
    drawSketchStrokes(canvas.canvas, std::span(&stroke, 1));
    for (const uint32_t x : { 16u, 37u, 53u }) {
        EXPECT_GT(canvas.at(x, 100)[2], 150) << "dash at " << x;
    }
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
    const uint8_t *centre = canvas.at(120, 99);
    EXPECT_GT(centre[2], 200);
    EXPECT_LT(centre[1], 80);
    const uint8_t *haloEdge = canvas.at(120, 96); // 3.5 pixels from the line: halo only
    EXPECT_LT(haloEdge[2], 60);
    EXPECT_EQ(haloEdge[2], haloEdge[1]);
    EXPECT_FALSE(canvas.touched(120, 92));
    EXPECT_EQ(canvas.at(120, 99)[3], 255) << "alpha stays opaque";
}

// The plain form of fillCapsule, which tests every pixel of the box around the capsule.
void fillCapsuleOverItsBox(const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to,
    double width, Rgb color, double opacity)
{
    const auto range = [](double low, double high, uint32_t size, int64_t &first, int64_t &last) {
        const double limit = static_cast<double>(size) + 1;
        first =
            std::max<int64_t>(static_cast<int64_t>(std::clamp(std::floor(low), -1.0, limit)), 0);
        last = std::min<int64_t>(static_cast<int64_t>(std::clamp(std::ceil(high), -1.0, limit)),
            static_cast<int64_t>(size) - 1);
    };
    const double half = std::max(width / 2, 0.5);
    const double reach = half + 0.75;
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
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
        const CanvasPoint from{ x(random), y(random) };
        const CanvasPoint to = i % 10 == 0 ? from : CanvasPoint{ x(random), y(random) };
        std::vector<CapsuleCoat> coats = { { width(random), Rgb{ 0, 0, 0 }, opacity(random) },
            { width(random), Rgb{ 200, 40, 10 }, opacity(random) },
            { width(random), Rgb{ 255, 255, 255 }, opacity(random) } };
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

TEST(SketchRasterTest, PrimitivesClipToTheCanvas)
{
    TestCanvas canvas(16, 16);
    fillCapsule(canvas.canvas, { -1e300, -50 }, { 1e300, 400 }, 4, Rgb{}, 1);
    fillTriangle(canvas.canvas, { -1e9, -1e9 }, { 1e9, 0 }, { 0, 1e9 }, Rgb{}, 1);
    fillCapsule(canvas.canvas, { 100, 100 }, { 200, 200 }, 4, Rgb{}, 1);
    SUCCEED();
}

} // namespace
} // namespace korvane
