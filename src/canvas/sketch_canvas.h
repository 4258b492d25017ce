#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <span>

class QImage;
class QPainterPath;

namespace korvane {

// How one stroke is drawn: colour (with its alpha), width, caps and joins.
struct StrokeStyle
{
    QColor color;
    double width = 1;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;

    bool operator==(const StrokeStyle &) const = default;
};

// Text already broken into lines, with its measured size. Lines are drawn left-aligned,
// one below the other, from the top left of the block.
struct LaidOutText
{
    QFont font;
    QStringList lines;
    double width = 0; // widest line
    double height = 0; // all lines
    double lineHeight = 0; // distance between baselines
    double ascent = 0;

    bool operator==(const LaidOutText &) const = default;
};

// The drawing surface of the document painters. Everything the painters draw goes through
// these few operations, so a QPainter can show it and a recording can tell tests exactly
// which strokes, fills and texts were made.
class SketchCanvas
{
public:
    virtual ~SketchCanvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void clipRect(const QRectF &rect) = 0;

    virtual void strokeLine(const QLineF &line, const StrokeStyle &stroke) = 0;
    virtual void strokePath(const QPainterPath &path, const StrokeStyle &stroke) = 0;
    virtual void fillPath(const QPainterPath &path, const QColor &color) = 0;
    virtual void strokeCircle(const QPointF &center, double radius, const StrokeStyle &stroke) = 0;
    virtual void fillCircle(const QPointF &center, double radius, const QColor &color) = 0;
    virtual void strokeRoundedRect(
        const QRectF &rect, double radius, const StrokeStyle &stroke) = 0;
    virtual void fillRoundedRect(const QRectF &rect, double radius, const QColor &color) = 0;
    virtual void drawText(const LaidOutText &text, const QPointF &topLeft, const QColor &color) = 0;
    virtual void drawImage(const QRectF &target, const QImage &image) = 0;

    // Strokes of one line drawn one over the other, first to last (a halo, a core, a
    // highlight). A canvas that can draws them in one pass; the result is the same as
    // stroking the line once per stroke.
    virtual void strokeLinePasses(const QLineF &line, std::span<const StrokeStyle> strokes)
    {
        for (const StrokeStyle &stroke : strokes) {
            strokeLine(line, stroke);
        }
    }
    // A filled box outlined by a border: the fill, then the border over it.
    virtual void fillAndStrokeRoundedRect(
        const QRectF &rect, double radius, const QColor &fill, const StrokeStyle &border)
    {
        fillRoundedRect(rect, radius, fill);
        strokeRoundedRect(rect, radius, border);
    }
};

} // namespace korvane
