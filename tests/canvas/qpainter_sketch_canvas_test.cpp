#include "canvas/qpainter_sketch_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

// A background with every channel varying, so that a blend that differs shows.
QImage backgroundImage()
{
    QImage image(240, 180, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * y) % 256));
        }
    }
    return image;
}

struct ShapeCase
{
    const char *name;
    // Draws the shape through the canvas.
    std::function<void(SketchCanvas &)> onCanvas;
    // Draws the same shape straight onto a painter.
    std::function<void(QPainter &)> direct;
};

QPen penOf(const StrokeStyle &stroke)
{
    return QPen(stroke.color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join);
}

std::vector<ShapeCase> translucentShapes()
{
    const StrokeStyle halo{ QColor(0, 0, 0, 184), 9.45 };
    const StrokeStyle thin{ QColor(255, 255, 255, 41), 0.8 };
    const QColor fill(30, 40, 50, 230);
    const QLineF line(QPointF(20.3, 30.7), QPointF(190.2, 140.6));
    QPainterPath chevron(QPointF(60.5, 20.25));
    chevron.lineTo(100.75, 60.5);
    chevron.lineTo(60.5, 100.75);
    const QRectF box(40.4, 70.6, 120.3, 40.2);
    return {
        { "halo line", [=](SketchCanvas &c) { c.strokeLine(line, halo); },
            [=](QPainter &p) {
                p.setPen(penOf(halo));
                p.drawLine(line);
            } },
        { "thin line", [=](SketchCanvas &c) { c.strokeLine(line, thin); },
            [=](QPainter &p) {
                p.setPen(penOf(thin));
                p.drawLine(line);
            } },
        { "path stroke", [=](SketchCanvas &c) { c.strokePath(chevron, halo); },
            [=](QPainter &p) {
                p.setPen(penOf(halo));
                p.setBrush(Qt::NoBrush);
                p.drawPath(chevron);
            } },
        { "rounded box", [=](SketchCanvas &c) { c.fillRoundedRect(box, 9, fill); },
            [=](QPainter &p) {
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(box, 9, 9);
            } },
        { "circle ring", [=](SketchCanvas &c) { c.strokeCircle(QPointF(120.5, 90.5), 30, halo); },
            [=](QPainter &p) {
                p.setPen(penOf(halo));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QPointF(120.5, 90.5), 30, 30);
            } },
    };
}

// The canvas draws translucent shapes in its own way (through a scratch image); what lands
// on the target must be what QPainter draws directly.
TEST(QPainterSketchCanvasTest, TranslucentShapesLandAsPainterDrawsThem)
{
    const QTransform transforms[] = { QTransform(), QTransform::fromTranslate(3.25, -7.5),
        QTransform().translate(120, -20).rotate(30).scale(0.8, 0.8) };
    const QRectF clip(10.5, 12, 215, 150);
    for (const ShapeCase &shape : translucentShapes()) {
        for (const QTransform &transform : transforms) {
            for (const double pixelRatio : { 1.0, 2.0 }) {
                SCOPED_TRACE(shape.name);
                SCOPED_TRACE(transform.type());
                SCOPED_TRACE(pixelRatio);
                QImage viaCanvas = backgroundImage();
                viaCanvas.setDevicePixelRatio(pixelRatio);
                {
                    QPainter painter(&viaCanvas);
                    painter.setTransform(transform);
                    QPainterSketchCanvas canvas(&painter);
                    canvas.clipRect(clip);
                    shape.onCanvas(canvas);
                }
                QImage direct = backgroundImage();
                direct.setDevicePixelRatio(pixelRatio);
                {
                    QPainter painter(&direct);
                    painter.setTransform(transform);
                    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                        | QPainter::SmoothPixmapTransform);
                    painter.setClipRect(clip, Qt::IntersectClip);
                    shape.direct(painter);
                }
                EXPECT_TRUE(viaCanvas == direct);
            }
        }
    }
}

} // namespace
} // namespace korvane
