/*
 * Checks the arithmetic that places a photo in the viewport: its capped display size, quarter
 * turns, the fitting transform, limits on panning, zooming about a point and the animation curve.
 * A transform scales canvas points and then shifts them into the viewport, and the tests use it in
 * both directions. Expected values are worked out by hand for a 2400 by 1600 photo or a similarly
 * simple size.
 */
#include "canvas/canvas_view_geometry.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(CanvasViewGeometryTest, DisplaySizeCapsTheLongerSide)
{
    // The longer side is brought down to 2400: 6000 by 4000 shrinks by 0.4 and 1000 by 4800 by
    // half. A photo below the cap is not enlarged.
    EXPECT_EQ(viewerDisplaySize(6000, 4000), QSizeF(2400, 1600));
    EXPECT_EQ(viewerDisplaySize(2000, 1000), QSizeF(2000, 1000));
    EXPECT_EQ(viewerDisplaySize(1000, 4800), QSizeF(500, 2400));
}

TEST(CanvasViewGeometryTest, QuarterTurnsMapBothWays)
{
    const QSizeF display(2400, 1600);
    EXPECT_EQ(rotatedSize(display, 1), QSizeF(1600, 2400));
    // One turn is clockwise and maps (x, y) to (1600 - y, x), so the top left corner lands at the
    // top right.
    EXPECT_EQ(rotatedPointFor(QPointF(0, 0), display, 1), QPointF(1600, 0));
    EXPECT_EQ(sourcePointFor(QPointF(1600, 0), display, 1), QPointF(0, 0));
    const QPointF p(300, 200);
    for (int turns = 0; turns < 4; ++turns) {
        SCOPED_TRACE(turns);
        EXPECT_EQ(sourcePointFor(rotatedPointFor(p, display, turns), display, turns), p);
    }
    // Two turns give (2400 - 300, 1600 - 200), three give (200, 2400 - 300).
    EXPECT_EQ(rotatedPointFor(p, display, 2), QPointF(2100, 1400));
    EXPECT_EQ(rotatedPointFor(p, display, 3), QPointF(200, 2100));
}

TEST(CanvasViewGeometryTest, FitCentresThePhoto)
{
    const CanvasTransform fit = fitTransform(QSizeF(2400, 1600), QSizeF(1000, 800));
    // The width allows 1000 / 2400 and the height 800 / 1600; the smaller one wins. The photo is
    // then 666.67 high, and half of the remaining 133.33 goes above it.
    EXPECT_NEAR(fit.scale, 1000.0 / 2400, 1e-12);
    EXPECT_NEAR(fit.translation.x(), 0, 1e-9);
    EXPECT_NEAR(fit.translation.y(), 66.666666, 1e-5);
}

TEST(CanvasViewGeometryTest, TranslationIsLockedOrClamped)
{
    // Narrower than the viewport: centred whatever the pan.
    EXPECT_EQ(lockedTranslation(-300, 600, 1000), 200);
    // Wider: no empty band on either side.
    EXPECT_EQ(lockedTranslation(50, 2000, 1000), 0);
    // The lowest shift is 1000 - 2000 = -1000, where the right edges meet.
    EXPECT_EQ(lockedTranslation(-1500, 2000, 1000), -1000);
    EXPECT_EQ(lockedTranslation(-400, 2000, 1000), -400);
}

TEST(CanvasViewGeometryTest, ZoomAboutAFocusKeepsThatPointStill)
{
    const CanvasTransform start{ 0.5, QPointF(10, 20) };
    const QPointF focus(300, 200);
    // Undoes shift and then scale: (300 - 10) / 0.5 = 580 and (200 - 20) / 0.5 = 360.
    const QPointF canvasAtFocus = start.mapToCanvas(focus);
    const CanvasTransform zoomed = scaledAbout(start, 0.56, focus);
    EXPECT_NEAR(zoomed.mapToViewport(canvasAtFocus).x(), focus.x(), 1e-9);
    EXPECT_NEAR(zoomed.mapToViewport(canvasAtFocus).y(), focus.y(), 1e-9);
}

TEST(CanvasViewGeometryTest, VisibleRectAndFocusBox)
{
    const QSizeF canvas(2400, 1600);
    const QSizeF viewport(1000, 800);
    const CanvasTransform fit = fitTransform(canvas, viewport);
    EXPECT_EQ(visibleRectFor(fit, canvas, viewport), QRectF(0, 0, 2400, 1600));
    // A zero scale cannot be inverted, so the result is an empty rectangle.
    EXPECT_EQ(visibleRectFor({ 0, QPointF() }, canvas, viewport), QRectF());

    // A very short line zooms to at most 20 times the fit and keeps an 80-unit margin.
    const CanvasTransform focus =
        focusBoxTransform(QRectF(1200, 800, 2, 2), fit.scale, canvas, viewport);
    // With the margin on both sides the box is 2 + 2 * 80 = 162 units. The height decides, at
    // about 4.94, which is below the cap of about 8.33.
    EXPECT_NEAR(focus.scale, std::min(1000.0 / 162, 800.0 / 162), 1e-9);
    EXPECT_LE(focus.scale, 20 * fit.scale);
    const QRectF shown = visibleRectFor(focus, canvas, viewport);
    EXPECT_NEAR(shown.center().x(), 1201, 1e-6);
}

TEST(CanvasViewGeometryTest, EaseOutCubicEndsAndInterpolation)
{
    EXPECT_EQ(easeOutCubic(0), 0);
    EXPECT_EQ(easeOutCubic(1), 1);
    // 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_NEAR(easeOutCubic(0.5), 0.875, 1e-12);
    const CanvasTransform mid = interpolate({ 1, QPointF(0, 0) }, { 3, QPointF(10, -10) }, 0.5);
    EXPECT_EQ(mid, (CanvasTransform{ 2, QPointF(5, -5) }));
}
