/*
 * Finds the overlay element that a tap hits and paints overlay elements, both relying on the list
 * running from bottom to top.
 */
#include "canvas/floor_plan_overlay_layer.h"

#include <QPainter>

namespace korvane {

FloorPlanOverlayLayer::~FloorPlanOverlayLayer() = default;

std::optional<PlanOverlayElement> FloorPlanOverlayLayer::tappableAt(
    const QRectF &planRect, const QPointF &point) const
{
    const QList<PlanOverlayElement> all = elements(planRect);
    // Searched from the top down. Elements without onTap are passed over, so a marker lying over a
    // note does not block its taps.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->onTap && it->rect.contains(point)) {
            return *it;
        }
    }
    return std::nullopt;
}

void paintPlanOverlayElements(QPainter &painter, const QList<PlanOverlayElement> &elements,
    const PlanOverlayPaintContext &context)
{
    for (const PlanOverlayElement &element : elements) {
        // Calling an empty std::function would throw.
        if (element.paint) {
            painter.save();
            element.paint(painter, context);
            painter.restore();
        }
    }
}

} // namespace korvane
