#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>

namespace korvane {

// The launch lights' wire: a rounded rectangle on the edges of a rectangle, starting at
// (left + radius, top) and running clockwise on screen, each corner a quadratic curve whose
// control point is the rectangle's corner. Lengths and places along it are exact: the straight
// edges' own, and each corner's arc length in closed form.
class LaunchLightsOutline
{
public:
    // `radius` at most half the rectangle's width and height.
    LaunchLightsOutline(const QRectF &rect, double radius);

    double length() const { return m_length; }

    // The point at `distance` along the outline (clamped to it) and the unit tangent there.
    struct Place
    {
        QPointF point;
        QPointF tangent;
    };
    Place at(double distance) const;

    // The whole outline, closed.
    QPainterPath path() const;
    // The first `distance` units of the outline, open.
    QPainterPath partialPath(double distance) const;

    // A corner's arc length for `radius`: r × (1 + ln(1 + √2) / √2).
    static double cornerLength(double radius);

private:
    // A straight edge (control unused) or a corner from `start` through `control` to `end`.
    struct Segment
    {
        QPointF start;
        QPointF control;
        QPointF end;
        bool corner = false;
        double length = 0;
    };

    static void addWhole(QPainterPath &path, const Segment &segment);
    // The corner's curve parameter at `distance` along it.
    double cornerParameter(double distance) const;

    std::array<Segment, 8> m_segments;
    double m_radius = 0;
    double m_length = 0;
};

} // namespace korvane
