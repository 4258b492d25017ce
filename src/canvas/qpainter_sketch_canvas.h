#pragma once

#include "canvas/sketch_canvas.h"

#include <QImage>

#include <functional>

class QPainter;

namespace korvane {

// Draws on a QPainter (a widget, a QImage, a printer), antialiased. The painter stays owned
// by the caller and must outlive this object.
class QPainterSketchCanvas final : public SketchCanvas
{
public:
    explicit QPainterSketchCanvas(QPainter *painter);

    void save() override;
    void restore() override;
    void clipRect(const QRectF &rect) override;

    void strokeLine(const QLineF &line, const StrokeStyle &stroke) override;
    void strokePath(const QPainterPath &path, const StrokeStyle &stroke) override;
    void fillPath(const QPainterPath &path, const QColor &color) override;
    void strokeCircle(const QPointF &center, double radius, const StrokeStyle &stroke) override;
    void fillCircle(const QPointF &center, double radius, const QColor &color) override;
    void strokeRoundedRect(const QRectF &rect, double radius, const StrokeStyle &stroke) override;
    void fillRoundedRect(const QRectF &rect, double radius, const QColor &color) override;
    void drawText(const LaidOutText &text, const QPointF &topLeft, const QColor &color) override;
    void drawImage(const QRectF &target, const QImage &image) override;

private:
    using ShapeDrawer = std::function<void(QPainter &painter, const QColor &color)>;

    // Draws a shape of `color` that lies within `bounds` (logical coordinates); a stroke
    // gives its width, a fill none.
    void paintShape(const QColor &color, const QRectF &bounds, const ShapeDrawer &draw,
        double strokeWidth = -1);
    bool blendsThroughScratch(const QColor &color) const;

    QPainter *m_painter;
    QImage m_scratch; // translucent shapes, drawn opaque before they are blended
};

} // namespace korvane
