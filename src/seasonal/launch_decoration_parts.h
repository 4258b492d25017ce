#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace korvane {

// The parts the launch decoration paints, each a pure function of its inputs.

// The string of lights along the edges of `rect`: it grows with the progress while animated
// and is whole and lit when not; `strength` (0 to 1) scales every opacity.
void paintTarnelChristmasLaunchLights(
    QPainter &painter, const QRectF &rect, bool animated, double progress, double strength);
// The fir garlands of the four corners of an area of `size`, at `strength`.
void paintTarnelChristmasLaunchCorners(QPainter &painter, QSizeF size, double strength);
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
