#pragma once

#include "model/normalized_point.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>
#include <vector>

namespace korvane {

// Where the perspective canvas shows its picture: the area shrunk by 36 on every side, the
// picture's size fitted into it as large as fits and centred. Empty for an empty picture.
QRectF perspectiveImageRect(const QRectF &area, QSize pictureSize);

// A normalized point's canvas position in the image rectangle, and back (unclamped).
QPointF canvasPositionOf(const NormalizedPoint &point, const QRectF &imageRect);
NormalizedPoint normalizedPointAt(const QPointF &position, const QRectF &imageRect);

// The edit point nearest to `position` closer than 30 logical pixels; the lower index wins a
// tie. None when none is that close.
std::optional<int> nearestEditPoint(
    const std::vector<NormalizedPoint> &points, const QRectF &imageRect, const QPointF &position);

} // namespace korvane
