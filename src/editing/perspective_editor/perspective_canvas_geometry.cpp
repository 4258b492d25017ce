#include "editing/perspective_editor/perspective_canvas_geometry.h"

#include <QLineF>

namespace korvane {

namespace {

// Room around the picture for the handles, which stand out of it at the photo's edges.
constexpr double kImageInset = 36;
// A press farther than this from every edit point selects none.
constexpr double kPickRadius = 30;

} // namespace

QRectF perspectiveImageRect(const QRectF &area, QSize pictureSize)
{
    const QRectF inner = area.adjusted(kImageInset, kImageInset, -kImageInset, -kImageInset);
    if (pictureSize.isEmpty() || inner.width() <= 0 || inner.height() <= 0) {
        return QRectF();
    }
    const QSizeF fitted = QSizeF(pictureSize).scaled(inner.size(), Qt::KeepAspectRatio);
    return QRectF(
        QPointF(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2),
        fitted);
}

QPointF canvasPositionOf(const NormalizedPoint &point, const QRectF &imageRect)
{
    return QPointF(imageRect.left() + point.x * imageRect.width(),
        imageRect.top() + point.y * imageRect.height());
}

NormalizedPoint normalizedPointAt(const QPointF &position, const QRectF &imageRect)
{
    if (imageRect.isEmpty()) {
        return NormalizedPoint{};
    }
    return NormalizedPoint{ (position.x() - imageRect.left()) / imageRect.width(),
        (position.y() - imageRect.top()) / imageRect.height() };
}

std::optional<int> nearestEditPoint(
    const std::vector<NormalizedPoint> &points, const QRectF &imageRect, const QPointF &position)
{
    std::optional<int> nearest;
    double nearestDistance = kPickRadius;
    for (size_t index = 0; index < points.size(); ++index) {
        const double distance =
            QLineF(canvasPositionOf(points[index], imageRect), position).length();
        if (distance < nearestDistance) { // strictly nearer: an earlier index keeps a tie
            nearest = int(index);
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace korvane
