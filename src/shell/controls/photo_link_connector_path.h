#pragma once

#include <QPainterPath>
#include <QPointF>

namespace korvane {

// The curve from a photo's thumbnail (`start`) to a hovered marker (`end`): one cubic segment
// that leaves and enters horizontally, cut where it first comes within `radius` of `end`.
// Empty when the two points are not farther apart than `radius` (a negative radius counts as 0).
QPainterPath photoLinkConnectorPath(QPointF end, QPointF start, qreal radius);

} // namespace korvane
