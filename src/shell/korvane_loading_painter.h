#pragma once

#include <QColor>
#include <QSizeF>

#include <optional>

class QPainter;

namespace korvane {

// One frame of the app's loading mark: a stroked outline (a stem closed by a rounded bow) over a
// measurement line with two end ticks, filled along its outline by the fill fraction; or, in bar
// mode, a thin horizontal bar. A plain value: it keeps nothing between frames, so the loading
// canvas builds a new one per animation tick and repaints only when `shouldRepaint` says so.
class KorvaneLoadingPainter
{
public:
    std::optional<qreal> progress; // known progress in [0, 1]; none while indeterminate
    qreal phase = 0; // position in the animation cycle, [0, 1)
    bool reduceMotion = false;
    std::optional<QColor> color; // none: the brand colour, and the brand gradient when moving
    bool bar = false;

    // How much of the outline (or bar) is filled, 0 to 1.
    qreal fillFraction() const;
    // Opacity of the moving parts: 1, falling to 0 over the end of the indeterminate cycle.
    qreal fade() const;

    // Stroke widths in pixels: the mark's for the shorter side `side`, the bar's for `height`.
    static qreal markStrokeWidth(qreal side);
    static qreal barStrokeWidth(qreal height);

    // Draws the frame into the area (0, 0) to `size`; nothing when either side is not positive.
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const KorvaneLoadingPainter &previous) const { return !(*this == previous); }

    bool operator==(const KorvaneLoadingPainter &) const = default;

private:
    void paintMark(QPainter &painter, const QSizeF &size) const;
    void paintBar(QPainter &painter, const QSizeF &size) const;
};

} // namespace korvane
