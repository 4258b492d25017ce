#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace korvane {

// The parts the launch decoration paints, each a pure function of its inputs.

// The string of lights along the edges of `rect`: it grows with the progress while animated
// and is whole and lit when not; `strength` (0 to 1) scales every opacity.
void paintTarnelChristmasLaunchLights(
    QPainter &painter, const QRectF &rect, bool animated, double progress, double strength);
// The fir garlands of the four corners of an area of `size`, at `strength`.
void paintTarnelChristmasLaunchCorners(QPainter &painter, QSizeF size, double strength);
// The rectangle that the garland of corner `corner` (0 top left, 1 top right, 2 bottom left,
// 3 bottom right) of an area of `size` stays within.
QRectF launchCornerBounds(QSizeF size, int corner);

// The corner garlands drawn once for a size and pixel ratio and then put down as pictures at
// each frame's strength. At full strength each garland is one picture. Below it, each
// garland's shapes are drawn at full strength on layers of whole device pixels, a shape on the
// first layer above every earlier shape that it may touch; a layer put down at the strength
// then blends each of its shapes as painting it at that strength would. So the pictures differ
// from painting the garlands on the area only by rounding. A value: it may be drawn on any
// thread and handed to the UI thread.
class LaunchCornersPicture
{
public:
    LaunchCornersPicture() = default;
    // The pictures for an area of `size` on a device of pixel ratio `ratio`.
    LaunchCornersPicture(QSizeF size, qreal ratio);

    // Whether the pictures are those for `size` and `ratio`.
    bool fits(QSizeF size, qreal ratio) const;
    // As paintTarnelChristmasLaunchCorners on a device of pixel ratio `ratio`; draws the
    // pictures first when they do not fit.
    void paint(QPainter &painter, QSizeF size, double strength, qreal ratio);
    // How many times the pictures were drawn: once for each size and pixel ratio.
    int redrawCount() const { return m_redraws; }

private:
    struct Piece
    {
        QPointF at;
        QImage image;
    };
    void redraw(QSizeF size, qreal ratio);

    QSizeF m_size;
    qreal m_ratio = 0;
    std::vector<Piece> m_layers; // the garlands' layers, put down below full strength
    std::vector<Piece> m_whole; // one picture of each garland, put down at full strength
    int m_redraws = 0;
};

// One frame of the sleigh's crossing of an area of `size` at the crossing fraction `t`.
void paintTarnelChristmasLaunchSleigh(QPainter &painter, QSizeF size, double t);

// The lights' outline: unit, bulb count and length, for tests and the painter alike.
struct LaunchLightsLayout
{
    double unit = 0;
    double cornerRadius = 0;
    double length = 0;
    int bulbs = 0;
};
LaunchLightsLayout launchLightsLayout(const QRectF &rect);
// The corner garlands' scale for an area of `size`.
double launchCornersScale(QSizeF size);
// The sleigh group's scale for an area of `size`.
double launchSleighScale(QSizeF size);

} // namespace korvane
