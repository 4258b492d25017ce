#include "canvas/qpainter_sketch_canvas.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvane {

namespace {

// Device pixels around a shape's bounds for antialiasing and rounding.
constexpr int kScratchMargin = 2;
// Larger shapes are drawn directly: their pixels outweigh the handing over to threads, and
// the scratch image would only add memory and a second pass over them.
constexpr qint64 kMaxScratchPixels = 1024 * 1024;

void usePen(QPainter &painter, const StrokeStyle &stroke, const QColor &color)
{
    painter.setPen(QPen(color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join));
    painter.setBrush(Qt::NoBrush);
}

void useBrush(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
}

// How far a stroke of `stroke` reaches beyond the geometry it follows.
double strokeReach(const StrokeStyle &stroke)
{
    const double width = std::max(stroke.width, 1.0);
    return stroke.join == Qt::MiterJoin || stroke.join == Qt::SvgMiterJoin ? 3 * width : width;
}

} // namespace

QPainterSketchCanvas::QPainterSketchCanvas(QPainter *painter)
    : m_painter(painter)
{
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void QPainterSketchCanvas::save()
{
    m_painter->save();
}

void QPainterSketchCanvas::restore()
{
    m_painter->restore();
}

void QPainterSketchCanvas::clipRect(const QRectF &rect)
{
    m_painter->setClipRect(rect, Qt::IntersectClip);
}

bool QPainterSketchCanvas::blendsThroughScratch(const QColor &color) const
{
    if (color.alpha() == 255) {
        return false;
    }
    const QPaintEngine *engine = m_painter->paintEngine();
    return engine && engine->type() == QPaintEngine::Raster
        && m_painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Qt's raster engine hands every translucent fill of more than about a hundred spans (a
// stroke a few dozen pixels tall) to its worker threads and waits for them; on a busy
// machine that wait costs many times the pixels. Fills that replace pixels (the Source
// mode) stay on this thread, and so does a plain image blit. So a translucent shape is
// drawn into a cleared scratch image in the Source mode, with the same device transform
// moved by whole pixels (which rasterizes to the same coverage), and the scratch is then
// blended onto the target: the same arithmetic as blending the shape directly.
void QPainterSketchCanvas::paintShape(
    const QColor &color, const QRectF &bounds, const ShapeDrawer &draw, double strokeWidth)
{
    if (color.alpha() == 0) {
        return;
    }
    if (!blendsThroughScratch(color)) {
        draw(*m_painter, color);
        return;
    }
    const QTransform device = m_painter->deviceTransform();
    // Strokes thinner than a device pixel go through Qt's cosmetic stroker, which blends a
    // pixel at a time (never threaded) and may touch a pixel twice, which the Source mode
    // would not add up.
    if (strokeWidth >= 0 && strokeWidth * std::sqrt(std::abs(device.determinant())) < 1) {
        draw(*m_painter, color);
        return;
    }
    // What the device adds to the world transform: a redirection offset, a pixel ratio.
    const QTransform beyondWorld = m_painter->worldTransform().inverted() * device;
    if (beyondWorld.type() > QTransform::TxScale) {
        draw(*m_painter, color);
        return;
    }
    QRect area = device.mapRect(bounds).toAlignedRect().adjusted(
        -kScratchMargin, -kScratchMargin, kScratchMargin, kScratchMargin);
    if (m_painter->hasClipping()) {
        area &= device.mapRect(m_painter->clipBoundingRect())
                    .toAlignedRect()
                    .adjusted(-kScratchMargin, -kScratchMargin, kScratchMargin, kScratchMargin);
    }
    if (area.isEmpty()) {
        return;
    }
    if (qint64(area.width()) * area.height() > kMaxScratchPixels) {
        draw(*m_painter, color);
        return;
    }
    if (m_scratch.width() < area.width() || m_scratch.height() < area.height()) {
        m_scratch = QImage(std::max(area.width(), m_scratch.width()),
            std::max(area.height(), m_scratch.height()), QImage::Format_ARGB32_Premultiplied);
    }
    const QRect source(QPoint(0, 0), area.size());
    {
        QPainter scratch(&m_scratch);
        scratch.setCompositionMode(QPainter::CompositionMode_Source);
        scratch.fillRect(source, Qt::transparent);
        scratch.setRenderHints(m_painter->renderHints());
        scratch.setWorldTransform(device * QTransform::fromTranslate(-area.x(), -area.y()));
        draw(scratch, color);
    }

    const QTransform world = m_painter->worldTransform();
    const bool smooth = m_painter->testRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->setWorldTransform(
        QTransform::fromTranslate(area.x(), area.y()) * beyondWorld.inverted());
    // A smooth image transform sends even a whole-pixel blit through the threaded fills.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(QPointF(0, 0), m_scratch, source);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    m_painter->setWorldTransform(world);
}

void QPainterSketchCanvas::strokeLine(const QLineF &line, const StrokeStyle &stroke)
{
    const double reach = strokeReach(stroke);
    const QRectF bounds =
        QRectF(line.p1(), line.p2()).normalized().adjusted(-reach, -reach, reach, reach);
    paintShape(
        stroke.color, bounds,
        [&](QPainter &painter, const QColor &color) {
            usePen(painter, stroke, color);
            painter.drawLine(line);
        },
        stroke.width);
}

void QPainterSketchCanvas::strokePath(const QPainterPath &path, const StrokeStyle &stroke)
{
    const double reach = strokeReach(stroke);
    const QRectF bounds = path.controlPointRect().adjusted(-reach, -reach, reach, reach);
    paintShape(
        stroke.color, bounds,
        [&](QPainter &painter, const QColor &color) {
            usePen(painter, stroke, color);
            painter.drawPath(path);
        },
        stroke.width);
}

void QPainterSketchCanvas::fillPath(const QPainterPath &path, const QColor &color)
{
    paintShape(color, path.controlPointRect(), [&](QPainter &painter, const QColor &fill) {
        useBrush(painter, fill);
        painter.drawPath(path);
    });
}

void QPainterSketchCanvas::strokeCircle(
    const QPointF &center, double radius, const StrokeStyle &stroke)
{
    const double reach = radius + strokeReach(stroke);
    const QRectF bounds(center.x() - reach, center.y() - reach, 2 * reach, 2 * reach);
    paintShape(
        stroke.color, bounds,
        [&](QPainter &painter, const QColor &color) {
            usePen(painter, stroke, color);
            painter.drawEllipse(center, radius, radius);
        },
        stroke.width);
}

void QPainterSketchCanvas::fillCircle(const QPointF &center, double radius, const QColor &color)
{
    const QRectF bounds(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    paintShape(color, bounds, [&](QPainter &painter, const QColor &fill) {
        useBrush(painter, fill);
        painter.drawEllipse(center, radius, radius);
    });
}

void QPainterSketchCanvas::strokeRoundedRect(
    const QRectF &rect, double radius, const StrokeStyle &stroke)
{
    const double reach = strokeReach(stroke);
    paintShape(
        stroke.color, rect.normalized().adjusted(-reach, -reach, reach, reach),
        [&](QPainter &painter, const QColor &color) {
            usePen(painter, stroke, color);
            painter.drawRoundedRect(rect, radius, radius);
        },
        stroke.width);
}

void QPainterSketchCanvas::fillRoundedRect(const QRectF &rect, double radius, const QColor &color)
{
    paintShape(color, rect.normalized(), [&](QPainter &painter, const QColor &fill) {
        useBrush(painter, fill);
        painter.drawRoundedRect(rect, radius, radius);
    });
}

void QPainterSketchCanvas::drawText(
    const LaidOutText &text, const QPointF &topLeft, const QColor &color)
{
    // Glyphs are blitted from Qt's glyph cache on this thread, translucent or not.
    m_painter->setFont(text.font);
    m_painter->setPen(color);
    double baseline = topLeft.y() + text.ascent;
    for (const QString &line : text.lines) {
        m_painter->drawText(QPointF(topLeft.x(), baseline), line);
        baseline += text.lineHeight;
    }
}

void QPainterSketchCanvas::drawImage(const QRectF &target, const QImage &image)
{
    m_painter->drawImage(target, image);
}

} // namespace korvane
