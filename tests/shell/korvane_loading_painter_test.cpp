/*
 * Checks the loading mark and the loading bar by painting them into images and reading the alpha
 * of single pixels. Some tests check the numbers behind a frame, such as fill, fade and stroke
 * width, and the others check where the ink lands. A frame is driven either by a known progress
 * or, when that is absent, by the phase of a repeating cycle, and the two helper constructors keep
 * these cases apart. The pixel positions belong to the image sizes used beside them, so a changed
 * size needs new positions.
 */
#include "shell/korvane_loading_painter.h"

#include "shell/loading_test_images.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>

using namespace korvane;
using korvane::testing::maxAlpha;
using korvane::testing::paintFrame;

namespace {

KorvaneLoadingPainter known(qreal progress, std::optional<QColor> color = Qt::black)
{
    KorvaneLoadingPainter frame;
    frame.progress = progress;
    frame.color = color;
    return frame;
}

// Leaves progress empty, which is what makes the phase count; with a progress set, the phase has
// no effect on fill or fade.
KorvaneLoadingPainter running(qreal phase, std::optional<QColor> color = Qt::black)
{
    KorvaneLoadingPainter frame;
    frame.phase = phase;
    frame.color = color;
    return frame;
}

// Coverage summed over a run of pixels, in pixels: the width of a stroke crossing it.
qreal coveredRow(const QImage &image, int y, int fromX, int toX)
{
    // A partly covered edge pixel adds its share, so a stroke 1.4 pixels wide sums to about 1.4
    // wherever it lies on the pixel grid. The end toX is not included.
    qreal sum = 0;
    for (int x = fromX; x < toX; ++x) {
        sum += qAlpha(image.pixel(x, y)) / 255.0;
    }
    return sum;
}

qreal coveredColumn(const QImage &image, int x)
{
    qreal sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        sum += qAlpha(image.pixel(x, y)) / 255.0;
    }
    return sum;
}

} // namespace

TEST(KorvaneLoadingPainter, FillAndFadeOverTheCycle)
{
    struct Case
    {
        std::optional<qreal> progress;
        qreal phase;
        bool reduceMotion;
        qreal fill;
        qreal fade;
    };
    // A cycle fills up to phase 0.72, stays full for a while and then fades out. Reduced motion
    // and a known progress both switch the fading off, which the rows at phase 0.95 show.
    const Case cases[] = {
        { std::nullopt, 0.0, false, 0.0, 1.0 },
        // Half of the filling time, where the curve's parameter is 1/2: 3/8 (0.045 + 1) + 1/8.
        { std::nullopt, 0.36, false, 0.516875, 1.0 },
        { std::nullopt, 0.72, false, 1.0, 1.0 }, // full from here
        { std::nullopt, 0.8, false, 1.0, 1.0 },
        { std::nullopt, 0.91, false, 1.0, 0.5 }, // half of the fading time (a symmetric curve)
        { std::nullopt, 0.999, false, 1.0, 0.0 },
        { std::nullopt, 0.1, true, 1.0, 1.0 }, // reduced motion: full and still
        { std::nullopt, 0.95, true, 1.0, 1.0 },
        { 0.3, 0.95, false, 0.3, 1.0 }, // a known progress never fades
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " reduce " << c.reduceMotion);
        KorvaneLoadingPainter frame;
        frame.progress = c.progress;
        frame.phase = c.phase;
        frame.reduceMotion = c.reduceMotion;
        EXPECT_NEAR(frame.fillFraction(), c.fill, 1e-4);
        // The tolerance is wider than for the fill because phase 0.999 lies just before the end of
        // the cycle, where the fade need not be exactly 0 yet.
        EXPECT_NEAR(frame.fade(), c.fade, 1e-3);
    }
}

// The mark's stroke is 0.043 of its size, held between 1.4 and 3.2: size 16 would give 0.688 and
// is raised, 50 gives 2.15, and 100 would give 4.3 and is lowered. The bar's line is as thick as
// the bar is high, up to 3.
TEST(KorvaneLoadingPainter, StrokeWidths)
{
    EXPECT_DOUBLE_EQ(KorvaneLoadingPainter::markStrokeWidth(16), 1.4);
    EXPECT_DOUBLE_EQ(KorvaneLoadingPainter::markStrokeWidth(50), 0.043 * 50);
    EXPECT_DOUBLE_EQ(KorvaneLoadingPainter::markStrokeWidth(100), 3.2);
    EXPECT_DOUBLE_EQ(KorvaneLoadingPainter::barStrokeWidth(2), 2);
    EXPECT_DOUBLE_EQ(KorvaneLoadingPainter::barStrokeWidth(8), 3);
}

TEST(KorvaneLoadingPainter, MarkStrokesAreAsWideAsTheSizeAsks)
{
    for (int side : { 16, 100 }) {
        SCOPED_TRACE(side);
        // Full progress is needed here, because unfilled parts show just the faint track and would
        // add up to far less than the stroke width.
        const QImage image = paintFrame(known(1), QSize(side, side));
        // A row across the stem, half way up; nothing else lies in the left 40 %.
        const int y = int(0.47 * side);
        EXPECT_NEAR(coveredRow(image, y, 0, int(0.4 * side)),
            KorvaneLoadingPainter::markStrokeWidth(side), 0.2);
    }
}

TEST(KorvaneLoadingPainter, BarLineIsAtMostThreePixelsAndCentred)
{
    struct Case
    {
        int height;
        qreal lineWidth;
    };
    for (const Case c : { Case{ 2, 2.0 }, Case{ 3, 3.0 }, Case{ 8, 3.0 } }) {
        SCOPED_TRACE(c.height);
        KorvaneLoadingPainter frame = known(1);
        frame.bar = true;
        const QImage image = paintFrame(frame, QSize(120, c.height));
        // The middle column is far from both round caps, so it crosses the line at its full
        // thickness.
        const int x = 60;
        // The faint track under the line thickens its soft edges a little.
        EXPECT_NEAR(coveredColumn(image, x), c.lineWidth, 0.1);
        // Comparing rows in pairs shows the centring: at height 8, row 0 is held against row 7 and
        // row 3 against row 4. At height 3 the middle row has no partner and is skipped.
        for (int y = 0; y < c.height / 2; ++y) {
            EXPECT_EQ(qAlpha(image.pixel(x, y)), qAlpha(image.pixel(x, c.height - 1 - y)))
                << "row " << y << " against its mirror";
        }
        // The round caps end half a line width inside the area.
        EXPECT_GT(qAlpha(image.pixel(0, c.height / 2)), 0);
        EXPECT_GT(qAlpha(image.pixel(119, c.height / 2)), 0);
    }
}

TEST(KorvaneLoadingPainter, BarFillsUpToTheProgress)
{
    KorvaneLoadingPainter frame = known(0.5);
    frame.bar = true;
    const QImage image = paintFrame(frame, QSize(200, 3));
    // The fill ends near x = 100, so 50 and 150 lie well away from its rounded end. Row 1 is the
    // middle of the three.
    EXPECT_EQ(qAlpha(image.pixel(50, 1)), 255);
    EXPECT_EQ(qAlpha(image.pixel(150, 1)), qRound(0.14 * 255)); // the track alone
}

TEST(KorvaneLoadingPainter, ProgressZeroDrawsOnlyTheQuietParts)
{
    const int side = 100;
    const QImage image = paintFrame(known(0, std::nullopt), QSize(side, side));
    // The strongest quiet part is a corner dot (0.36) over the track (0.14).
    EXPECT_LT(maxAlpha(image), int(0.5 * 255));
    EXPECT_EQ(qAlpha(image.pixel(21, 47)), qRound(0.14 * 255)); // track on the stem
    // The dot covers 0.36 and lets 0.64 of the track's 0.14 through: 0.36 + 0.0896 = 0.4496. The
    // tolerance of 2 allows for rounding.
    EXPECT_NEAR(qAlpha(image.pixel(22, 18)), (0.36 + 0.14 * 0.64) * 255, 2); // corner dot
    // The measure line, the same along its length (no progress on it), and its ticks.
    EXPECT_GT(qAlpha(image.pixel(40, 91)), 0);
    EXPECT_EQ(image.pixel(40, 91), image.pixel(70, 91));
    EXPECT_GT(qAlpha(image.pixel(22, 87)), 0);
    EXPECT_GT(qAlpha(image.pixel(81, 95)), 0);

    KorvaneLoadingPainter bar = known(0, std::nullopt);
    bar.bar = true;
    // The bar has no dots or ticks, so at zero progress its strongest pixel is the track itself.
    EXPECT_EQ(maxAlpha(paintFrame(bar, QSize(200, 3))), qRound(0.14 * 255));
}

TEST(KorvaneLoadingPainter, HalfProgressFillsPartOfTheOutlineAndTheMeasureLine)
{
    const QImage image = paintFrame(known(0.5), QSize(100, 100));
    EXPECT_EQ(qAlpha(image.pixel(21, 47)), 255); // the stem, filled first
    EXPECT_EQ(qAlpha(image.pixel(40, 75)), qRound(0.14 * 255)); // the foot, filled last
    // The measure line fills from the left, so at half progress x = 40 is filled and x = 70 is
    // not.
    EXPECT_GT(qAlpha(image.pixel(40, 91)), qAlpha(image.pixel(70, 91)));
}

TEST(KorvaneLoadingPainter, CycleFramesMatchKnownProgress)
{
    const QSize size(48, 48);
    EXPECT_EQ(paintFrame(running(0), size), paintFrame(known(0), size));
    // Phase 0.75 lies after the filling and before the fading, so the frame must equal a finished
    // one pixel for pixel.
    EXPECT_EQ(paintFrame(running(0.75), size), paintFrame(known(1), size));
    // Phase 0.95 would be fading without reduced motion, so the equality shows that the flag
    // really stops it.
    KorvaneLoadingPainter still = running(0.95);
    still.reduceMotion = true;
    EXPECT_EQ(paintFrame(still, size), paintFrame(known(1), size));
}

TEST(KorvaneLoadingPainter, NonSquareMarkIsCentred)
{
    const QImage square = paintFrame(known(0.5), QSize(60, 60));
    for (const QSize size : { QSize(100, 60), QSize(60, 100) }) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        const QImage image = paintFrame(known(0.5), size);
        // The mark takes the shorter side, 60, and the rest is split evenly: the offset is (20, 0)
        // for 100 × 60 and (0, 20) for 60 × 100.
        const QPoint offset((size.width() - 60) / 2, (size.height() - 60) / 2);
        EXPECT_EQ(image.copy(QRect(offset, QSize(60, 60))), square);
        QImage outside = image;
        QPainter eraser(&outside);
        // Clearing the square leaves whatever was drawn around it, so one alpha check covers the
        // whole margin.
        eraser.setCompositionMode(QPainter::CompositionMode_Clear);
        eraser.fillRect(QRect(offset, QSize(60, 60)), Qt::transparent);
        // The painter must be finished before the image is read.
        eraser.end();
        EXPECT_EQ(maxAlpha(outside), 0);
    }
}

TEST(KorvaneLoadingPainter, NothingForANonPositiveSize)
{
    // Every ordered comparison with NaN is false, so a test such as width <= 0 would let it
    // through; the row makes sure it also draws nothing.
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    for (bool bar : { false, true }) {
        for (const QSizeF area :
            { QSizeF(0, 10), QSizeF(10, 0), QSizeF(-4, 10), QSizeF(10, -1), QSizeF(nan, 10) }) {
            SCOPED_TRACE(
                ::testing::Message() << bar << " " << area.width() << "x" << area.height());
            KorvaneLoadingPainter frame = known(1);
            frame.bar = bar;
            // The image keeps its 10 × 10 pixels while the area varies, so stray ink from a bad
            // area would have somewhere to show.
            EXPECT_EQ(maxAlpha(paintFrame(frame, QSize(10, 10), area)), 0);
        }
    }
}

TEST(KorvaneLoadingPainter, RepaintsWhenAnyInputDiffers)
{
    const KorvaneLoadingPainter base = running(0.3, std::nullopt);
    EXPECT_FALSE(base.shouldRepaint(base));
    // Each copy differs from the base in a single field, so a field left out of the comparison
    // fails at its own index. Copy 0 gets a progress equal to the base's phase, 0.3, which must
    // still count as a change from no progress.
    std::vector<KorvaneLoadingPainter> changed(5, base);
    changed[0].progress = 0.3;
    changed[1].phase = 0.31;
    changed[2].reduceMotion = true;
    changed[3].color = QColor(Qt::red);
    changed[4].bar = true;
    for (size_t i = 0; i < changed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(changed[i].shouldRepaint(base));
    }
}
