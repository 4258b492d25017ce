/*
 * Draws the same shapes and text twice over equal backgrounds, once through the canvas and once
 * straight onto a QPainter, and compares the pixels. Each shape carries both ways of drawing it,
 * and the shape test runs it under every listed transform and pixel ratio. Whether the two images
 * must be identical or only close depends on the shape and on whether the clip stays upright.
 */
#include "canvas/qpainter_sketch_canvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace korvane {
namespace {

// A background with every channel varying, so that a blend that differs shows.
QImage backgroundImage()
{
    QImage image(240, 180, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // qRgb gives full alpha, so the background is opaque and premultiplying leaves its
            // colours as they are.
            image.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * y) % 256));
        }
    }
    return image;
}

// One shape in two forms that must stay in step: a change to the geometry or style in one callback
// needs the same change in the other, or the comparison fails for no fault of the canvas.
struct ShapeCase
{
    const char *name;
    // QPainter itself draws it (through the scratch image), so the pixels must be the same;
    // otherwise the canvas rasterizes it and antialiased edges may differ a little.
    bool drawnByPainter;
    // Draws the shape through the canvas.
    std::function<void(SketchCanvas &)> onCanvas;
    // Draws the same shape straight onto a painter.
    std::function<void(QPainter &)> direct;
};

// Turns a canvas stroke into the matching pen. Cap and join are passed on explicitly because QPen
// has defaults of its own, a square cap and a bevel join.
QPen penOf(const StrokeStyle &stroke)
{
    return QPen(stroke.color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join);
}

// Builds the table of shapes. The callbacks outlive this function, so they capture the geometry
// and styles by value; capturing these locals by reference would leave them dangling once the
// table is returned.
std::vector<ShapeCase> translucentShapes()
{
    const StrokeStyle halo{ QColor(0, 0, 0, 184), 9.45 };
    const StrokeStyle core{ QColor(40, 120, 250), 4.2, Qt::SquareCap };
    // Thinner than a pixel, so at scale 1 no pixel across the line is fully covered by it.
    const StrokeStyle thin{ QColor(255, 255, 255, 41), 0.8 };
    const QColor fill(30, 40, 50, 230);
    // Fractional coordinates, here and below, put edges between pixel borders, where rounding and
    // coverage matter.
    const QLineF line(QPointF(20.3, 30.7), QPointF(190.2, 140.6));
    QPainterPath chevron(QPointF(60.5, 20.25));
    chevron.lineTo(100.75, 60.5);
    chevron.lineTo(60.5, 100.75);
    QPainterPath arrow(QPointF(30.2, 40.7));
    arrow.lineTo(80.6, 20.1);
    arrow.lineTo(70.3, 90.9);
    arrow.closeSubpath();
    // Ticks across a line, pairs of them crossing and overlapping, as a hatch draws them.
    QPainterPath ticks;
    for (int k = 0; k < 3; ++k) {
        // Each pass adds two ticks that cross at q. Under the translucent halo the crossing shows
        // whether the path is blended as one shape, since blending tick by tick would darken it
        // twice.
        const QPointF q(50.4 + 47.3 * k, 110.6 - 19.1 * k);
        ticks.moveTo(q - QPointF(8.2, 11.7));
        ticks.lineTo(q + QPointF(8.2, 11.7));
        ticks.moveTo(q - QPointF(-8.2, 11.7));
        ticks.lineTo(q + QPointF(-8.2, 11.7));
    }
    const QRectF box(40.4, 70.6, 120.3, 40.2);
    // Returns a function that sets the pen and then runs the drawing it is given. The brush is
    // cleared because drawPath, drawEllipse and drawRoundedRect would otherwise fill the shape
    // too.
    const auto stroked = [](const StrokeStyle &stroke) {
        return [=](QPainter &p, const auto &draw) {
            p.setPen(penOf(stroke));
            p.setBrush(Qt::NoBrush);
            draw(p);
        };
    };
    const auto paintLine = [=](QPainter &p, const StrokeStyle &stroke) {
        stroked(stroke)(p, [&](QPainter &q) { q.drawLine(line); });
    };
    return {
        { "halo line", false, [=](SketchCanvas &c) { c.strokeLine(line, halo); },
            [=](QPainter &p) { paintLine(p, halo); } },
        { "thin line", false, [=](SketchCanvas &c) { c.strokeLine(line, thin); },
            [=](QPainter &p) { paintLine(p, thin); } },
        { "line passes", false,
            [=](SketchCanvas &c) {
                // The passes in one call must look like three separate strokes in the same order,
                // with the widest at the bottom. The middle one leaves out the square cap of core
                // and so uses the default cap of StrokeStyle.
                const StrokeStyle passes[] = { halo, { core.color, 4.2 }, thin };
                c.strokeLinePasses(line, passes);
            },
            [=](QPainter &p) {
                paintLine(p, halo);
                paintLine(p, { core.color, 4.2 });
                paintLine(p, thin);
            } },
        { "square caps", false, [=](SketchCanvas &c) { c.strokeLine(line, core); },
            [=](QPainter &p) { paintLine(p, core); } },
        { "path stroke", false, [=](SketchCanvas &c) { c.strokePath(chevron, halo); },
            [=](QPainter &p) { stroked(halo)(p, [&](QPainter &q) { q.drawPath(chevron); }); } },
        { "crossing ticks", false,
            [=](SketchCanvas &c) {
                // The opaque core goes over the translucent halo, so the second stroke has to
                // blend with what the first one left behind.
                c.strokePath(ticks, halo);
                c.strokePath(ticks, core);
            },
            [=](QPainter &p) {
                stroked(halo)(p, [&](QPainter &q) { q.drawPath(ticks); });
                stroked(core)(p, [&](QPainter &q) { q.drawPath(ticks); });
            } },
        { "mitred path", true,
            [=](SketchCanvas &c) {
                // The one shape marked as drawn by the painter, so its pixels must be identical
                // under the upright transforms too.
                c.strokePath(chevron, { halo.color, 9.45, Qt::SquareCap, Qt::MiterJoin });
            },
            [=](QPainter &p) {
                stroked({ halo.color, 9.45, Qt::SquareCap, Qt::MiterJoin })(
                    p, [&](QPainter &q) { q.drawPath(chevron); });
            } },
        { "arrow", false, [=](SketchCanvas &c) { c.fillPath(arrow, fill); },
            [=](QPainter &p) {
                // Without this the painter would also stroke the outline with its current pen and
                // make the shape larger.
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawPath(arrow);
            } },
        { "rounded box", false, [=](SketchCanvas &c) { c.fillRoundedRect(box, 9, fill); },
            [=](QPainter &p) {
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(box, 9, 9);
            } },
        { "label box", false,
            [=](SketchCanvas &c) {
                // Border and fill come from one call here, while the direct version fills first
                // and strokes second, so the border must end up on top of the fill.
                c.fillAndStrokeRoundedRect(box, 9, fill, { core.color, 2.5 });
            },
            [=](QPainter &p) {
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(box, 9, 9);
                stroked({ core.color, 2.5 })(p, [&](QPainter &q) { q.drawRoundedRect(box, 9, 9); });
            } },
        { "circle ring", false,
            [=](SketchCanvas &c) { c.strokeCircle(QPointF(120.5, 90.5), 30, halo); },
            [=](QPainter &p) {
                stroked(halo)(p, [&](QPainter &q) { q.drawEllipse(QPointF(120.5, 90.5), 30, 30); });
            } },
        { "disc", false, [=](SketchCanvas &c) { c.fillCircle(QPointF(100.25, 80.75), 6.4, fill); },
            [=](QPainter &p) {
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawEllipse(QPointF(100.25, 80.75), 6.4, 6.4);
            } },
    };
}

// The largest difference of any channel between two pixels.
int channelDifference(QRgb a, QRgb b)
{
    // Takes the worst channel rather than a sum, so a change in a single colour is not watered
    // down by the other three.
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
}

// Whether two images agree up to antialiasing: edge and corner pixels may differ by part of
// their coverage, but a shape moved by a pixel already differs on average by more.
::testing::AssertionResult drawnAlike(const QImage &actual, const QImage &expected)
{
    int worst = 0;
    qint64 total = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const int difference = channelDifference(actual.pixel(x, y), expected.pixel(x, y));
            worst = std::max(worst, difference);
            total += difference;
        }
    }
    // The mean runs over the whole image, untouched pixels included. For 240 x 180 = 43200 pixels
    // a mean of 0.25 allows a total difference of 10800, which is 135 pixels at the worst allowed
    // difference of 80.
    const double mean = double(total) / (expected.width() * expected.height());
    if (worst > 80 || mean > 0.25) {
        return ::testing::AssertionFailure()
            << "worst channel difference " << worst << ", mean " << mean;
    }
    return ::testing::AssertionSuccess();
}

// Translucent shapes must land as QPainter draws them: exactly where QPainter draws them
// (through a scratch image, to stay off its worker threads), closely where the canvas
// rasterizes them itself; and never outside the clip.
TEST(QPainterSketchCanvasTest, TranslucentShapesLandAsPainterDrawsThem)
{
    struct TransformCase
    {
        QTransform transform;
        bool upright; // keeps the clip a rectangle of device pixels
    };
    // The 90 degree turn still maps the clip to an upright rectangle; only the 30 degree one tilts
    // it. The fractional translation moves edges to other positions within their pixels.
    const TransformCase transforms[] = { { QTransform(), true },
        { QTransform::fromTranslate(3.25, -7.5), true },
        { QTransform().translate(230, 5).rotate(90).scale(0.75, 0.75), true },
        { QTransform().translate(120, -20).rotate(30).scale(0.8, 0.8), false } };
    const QRectF clip(10.5, 12, 215, 150);
    for (const ShapeCase &shape : translucentShapes()) {
        for (const TransformCase &transform : transforms) {
            for (const double pixelRatio : { 1.0, 2.0 }) {
                SCOPED_TRACE(shape.name);
                SCOPED_TRACE(transform.transform.type());
                SCOPED_TRACE(pixelRatio);
                // Both images start as copies of this one, and painting on a copy detaches it, so
                // the background stays unchanged for the check outside the clip.
                const QImage background = backgroundImage();
                QImage viaCanvas = background;
                // Set before the painter is created, so that its device transform includes the
                // ratio. At 2 the image is only 120 x 90 logical units, and shapes partly run off
                // its edge.
                viaCanvas.setDevicePixelRatio(pixelRatio);
                QRect deviceClip;
                {
                    // The block ends the canvas first and then the painter, so that painting is
                    // finished before the image is read.
                    QPainter painter(&viaCanvas);
                    painter.setTransform(transform.transform);
                    // Worked out in device pixels, ratio included, and rounded outwards: pixels
                    // the clip covers only in part count as inside. For the tilted clip this is
                    // the bounding box, so the check below is looser there.
                    deviceClip = painter.deviceTransform().mapRect(clip).toAlignedRect();
                    QPainterSketchCanvas canvas(&painter);
                    canvas.clipRect(clip);
                    shape.onCanvas(canvas);
                }
                QImage direct = background;
                direct.setDevicePixelRatio(pixelRatio);
                {
                    QPainter painter(&direct);
                    painter.setTransform(transform.transform);
                    // The direct painter needs its hints set by hand. The other painter is handed
                    // over with no hints set, so matching edges depend on the canvas asking for
                    // antialiasing itself.
                    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                        | QPainter::SmoothPixmapTransform);
                    // Comes after the transform, because the clip is given in logical coordinates
                    // and is mapped by the transform in force when it is set.
                    painter.setClipRect(clip, Qt::IntersectClip);
                    shape.direct(painter);
                }
                // Under the tilted clip every shape must match exactly, even those the canvas
                // rasterizes itself under an upright one.
                if (shape.drawnByPainter || !transform.upright) {
                    EXPECT_TRUE(viaCanvas == direct);
                } else {
                    EXPECT_TRUE(drawnAlike(viaCanvas, direct));
                }
                for (int y = 0; y < background.height(); ++y) {
                    for (int x = 0; x < background.width(); ++x) {
                        if (!deviceClip.contains(x, y)) {
                            // Stops at the first stray pixel; an EXPECT here could print thousands
                            // of failures for one shape.
                            ASSERT_EQ(viaCanvas.pixel(x, y), background.pixel(x, y))
                                << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// A label's text lines land where QPainter's own text drawing puts them.
TEST(QPainterSketchCanvasTest, TextLandsAsPainterDrawsIt)
{
    LaidOutText text;
    text.font = QFont(QStringLiteral("DejaVu Sans"));
    text.font.setPixelSize(15);
    text.font.setBold(true);
    text.lines = { QStringLiteral("2.45 m"), QStringLiteral("Cca. 71 cm") };
    // The ascent and line height come from the same font that the direct painter uses, so both
    // sides place their baselines from the same numbers.
    const QFontMetricsF metrics(text.font);
    text.ascent = metrics.ascent();
    text.lineHeight = metrics.lineSpacing();
    const QPointF topLeft(20.25, 30.5);
    const QColor color(255, 255, 255, 200);

    QImage viaCanvas = backgroundImage();
    {
        QPainter painter(&viaCanvas);
        QPainterSketchCanvas canvas(&painter);
        canvas.drawText(text, topLeft, color);
        canvas.drawText(text, topLeft + QPointF(0, 60), color); // the remembered layout
    }
    QImage direct = backgroundImage();
    {
        QPainter painter(&direct);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setFont(text.font);
        painter.setPen(color);
        for (const double top : { topLeft.y(), topLeft.y() + 60 }) {
            // drawText takes the baseline rather than the top, so the first line sits one ascent
            // below the top and the second a line height further down.
            painter.drawText(QPointF(topLeft.x(), top + text.ascent), text.lines[0]);
            painter.drawText(
                QPointF(topLeft.x(), top + text.ascent + text.lineHeight), text.lines[1]);
        }
    }
    // Text gets no tolerance: both blocks, 60 units apart, must match to the pixel.
    EXPECT_TRUE(viaCanvas == direct);
}

} // namespace
} // namespace korvane
