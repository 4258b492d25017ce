#include "shell/controls/photo_link_connector_path.h"

#include "look/path_measure.h"

#include <QLineF>

#include <cmath>

namespace korvane {

namespace {

// The handles reach 0.42 of the horizontal distance, but no farther than this, so a far
// thumbnail still gives a gentle S rather than a long flat run.
constexpr qreal s_handleShare = 0.42;
constexpr qreal s_maxHandle = 220;
// Halvings of the search for the point where the curve enters the marker's circle; 24 give a
// cut well below a hundredth of a pixel on any screen-sized curve.
constexpr int s_trimSteps = 24;

} // namespace

QPainterPath photoLinkConnectorPath(QPointF end, QPointF start, qreal radius)
{
    const qreal r = qMax(0.0, radius);
    if (QLineF(start, end).length() <= r) {
        return {};
    }
    const qreal dx = end.x() - start.x();
    const qreal handle = qMin(s_handleShare * std::abs(dx), s_maxHandle);
    const qreal signedHandle = dx > 0 ? handle : (dx < 0 ? -handle : 0.0);
    QPainterPath curve(start);
    curve.cubicTo(QPointF(start.x() + signedHandle, start.y()),
        QPointF(end.x() - signedHandle, end.y()), end);

    const PathMeasure measure(curve);
    qreal low = 0;
    qreal high = measure.contourLength(0);
    for (int step = 0; step < s_trimSteps; ++step) {
        const qreal middle = (low + high) / 2;
        if (QLineF(measure.pointAt(0, middle), end).length() > r) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return measure.extractContour(0, 0, low);
}

} // namespace korvane
