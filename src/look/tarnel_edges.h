#pragma once

#include <QSizeF>

class QImage;
class QPainter;

namespace korvane {

// The inner edges of relief and inset surfaces: a blurred gradient stroke just inside the
// rounded rectangle, light at the top left for relief and the reverse for inset, with an
// accent stroke when highlighted. Nothing is painted for an empty size.
void paintReliefEdge(
    QPainter &painter, const QSizeF &size, qreal radius, qreal depth, bool highlighted);
void paintInsetEdge(QPainter &painter, const QSizeF &size, qreal radius, bool highlighted);

} // namespace korvane
