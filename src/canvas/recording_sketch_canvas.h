#pragma once

#include "canvas/sketch_canvas.h"

#include <QPainterPath>

#include <vector>

namespace korvane {

// One drawing operation as a SketchCanvas received it.
struct RecordedSketchOp
{
    enum class Kind {
        save,
        restore,
        clipRect,
        strokeLine,
        strokePath,
        fillPath,
        strokeCircle,
        fillCircle,
        strokeRoundedRect,
        fillRoundedRect,
        text,
        image,
    };

    Kind kind = Kind::save;
    QLineF line; // strokeLine
    QPainterPath path; // strokePath, fillPath
    QPointF center; // circles
    double radius = 0; // circles, rounded rects
    QRectF rect; // clipRect, rounded rects, text, image
    StrokeStyle stroke; // stroke operations
    QColor color; // fill operations and text
    LaidOutText text; // text

    // The text's lines joined by line feeds.
    QString plainText() const { return text.lines.join(QLatin1Char('\n')); }
};

// Keeps every operation in order instead of drawing, so tests can check what a painter drew
// (geometry, widths, colours, alphas) without comparing pixels.
class RecordingSketchCanvas final : public SketchCanvas
{
public:
    const std::vector<RecordedSketchOp> &ops() const { return m_ops; }
    std::vector<RecordedSketchOp> opsOfKind(RecordedSketchOp::Kind kind) const;
    void clear() { m_ops.clear(); }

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
    RecordedSketchOp &append(RecordedSketchOp::Kind kind);

    std::vector<RecordedSketchOp> m_ops;
};

} // namespace korvane
