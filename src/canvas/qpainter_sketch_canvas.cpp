#include "canvas/qpainter_sketch_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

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

void QPainterSketchCanvas::usePen(const StrokeStyle &stroke)
{
    QPen pen(stroke.color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join);
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
}

void QPainterSketchCanvas::useBrush(const QColor &color)
{
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(color);
}

void QPainterSketchCanvas::strokeLine(const QLineF &line, const StrokeStyle &stroke)
{
    usePen(stroke);
    m_painter->drawLine(line);
}

void QPainterSketchCanvas::strokePath(const QPainterPath &path, const StrokeStyle &stroke)
{
    usePen(stroke);
    m_painter->drawPath(path);
}

void QPainterSketchCanvas::fillPath(const QPainterPath &path, const QColor &color)
{
    useBrush(color);
    m_painter->drawPath(path);
}

void QPainterSketchCanvas::strokeCircle(
    const QPointF &center, double radius, const StrokeStyle &stroke)
{
    usePen(stroke);
    m_painter->drawEllipse(center, radius, radius);
}

void QPainterSketchCanvas::fillCircle(const QPointF &center, double radius, const QColor &color)
{
    useBrush(color);
    m_painter->drawEllipse(center, radius, radius);
}

void QPainterSketchCanvas::strokeRoundedRect(
    const QRectF &rect, double radius, const StrokeStyle &stroke)
{
    usePen(stroke);
    m_painter->drawRoundedRect(rect, radius, radius);
}

void QPainterSketchCanvas::fillRoundedRect(const QRectF &rect, double radius, const QColor &color)
{
    useBrush(color);
    m_painter->drawRoundedRect(rect, radius, radius);
}

void QPainterSketchCanvas::drawText(
    const LaidOutText &text, const QPointF &topLeft, const QColor &color)
{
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
