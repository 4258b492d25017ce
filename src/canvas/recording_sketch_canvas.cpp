/*
 * Turns each drawing call into one entry at the end of m_ops, filling just the fields its kind
 * uses and leaving the rest at their defaults. Saves, restores and clips are entries too and are
 * not applied to later shapes. The combined calls keep their base versions, so three passes over
 * one line give three strokeLine entries, and a bordered box gives a fillRoundedRect, then a
 * strokeRoundedRect.
 */
#include "canvas/recording_sketch_canvas.h"

namespace korvane {

using Kind = RecordedSketchOp::Kind;

std::vector<RecordedSketchOp> RecordingSketchCanvas::opsOfKind(Kind kind) const
{
    std::vector<RecordedSketchOp> result;
    for (const RecordedSketchOp &op : m_ops) {
        if (op.kind == kind) {
            result.push_back(op);
        }
    }
    return result;
}

// The reference points into m_ops, so fill it before the next append, which may reallocate the
// vector.
RecordedSketchOp &RecordingSketchCanvas::append(Kind kind)
{
    RecordedSketchOp &op = m_ops.emplace_back();
    op.kind = kind;
    return op;
}

void RecordingSketchCanvas::save()
{
    append(Kind::save);
}

void RecordingSketchCanvas::restore()
{
    append(Kind::restore);
}

void RecordingSketchCanvas::clipRect(const QRectF &rect)
{
    append(Kind::clipRect).rect = rect;
}

void RecordingSketchCanvas::strokeLine(const QLineF &line, const StrokeStyle &stroke)
{
    RecordedSketchOp &op = append(Kind::strokeLine);
    op.line = line;
    op.stroke = stroke;
}

void RecordingSketchCanvas::strokePath(const QPainterPath &path, const StrokeStyle &stroke)
{
    RecordedSketchOp &op = append(Kind::strokePath);
    op.path = path;
    op.stroke = stroke;
}

void RecordingSketchCanvas::fillPath(const QPainterPath &path, const QColor &color)
{
    RecordedSketchOp &op = append(Kind::fillPath);
    op.path = path;
    op.color = color;
}

void RecordingSketchCanvas::strokeCircle(
    const QPointF &center, double radius, const StrokeStyle &stroke)
{
    RecordedSketchOp &op = append(Kind::strokeCircle);
    op.center = center;
    op.radius = radius;
    op.stroke = stroke;
}

void RecordingSketchCanvas::fillCircle(const QPointF &center, double radius, const QColor &color)
{
    RecordedSketchOp &op = append(Kind::fillCircle);
    op.center = center;
    op.radius = radius;
    op.color = color;
}

void RecordingSketchCanvas::strokeRoundedRect(
    const QRectF &rect, double radius, const StrokeStyle &stroke)
{
    RecordedSketchOp &op = append(Kind::strokeRoundedRect);
    op.rect = rect;
    op.radius = radius;
    op.stroke = stroke;
}

void RecordingSketchCanvas::fillRoundedRect(const QRectF &rect, double radius, const QColor &color)
{
    RecordedSketchOp &op = append(Kind::fillRoundedRect);
    op.rect = rect;
    op.radius = radius;
    op.color = color;
}

void RecordingSketchCanvas::drawText(
    const LaidOutText &text, const QPointF &topLeft, const QColor &color)
{
    RecordedSketchOp &op = append(Kind::text);
    op.text = text;
    // The rect comes from the measured size: a block 40 wide and 12 high at (5, 5) spans to (45,
    // 17).
    op.rect = QRectF(topLeft, QSizeF(text.width, text.height));
    op.color = color;
}

// The pixels are dropped, so different images drawn to the same target record alike.
void RecordingSketchCanvas::drawImage(const QRectF &target, const QImage &)
{
    append(Kind::image).rect = target;
}

} // namespace korvane
