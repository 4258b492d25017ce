#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace korvane {

// Where an overlay element is painted: the widget it belongs to (its theme and the icon
// catalog above it), or none for an image painted off screen.
struct PlanOverlayPaintContext
{
    const QWidget *host = nullptr;
};

// One element of the markers and notes laid over a floor-plan image, in the coordinates of the
// surface being drawn (those of the plan rectangle it was built for). Elements come in
// stacking order: later ones lie on top.
struct PlanOverlayElement
{
    QString key; // names the element, e.g. "viewer-tarnel-door-<id>"
    QRectF rect; // the element's box
    QString label; // what accessibility tools announce; empty for decoration
    std::function<void(QPainter &, const PlanOverlayPaintContext &)> paint;
    // Elements that take taps (text notes); `host` is the widget that was tapped.
    std::function<void(QWidget *host)> onTap;
};

// The markers and notes of one floor plan, as the photo view, its mini map and thumbnails lay
// them over the plan image. The floor-plan code makes it for a capture; the view only asks
// for the elements of the plan rectangle it draws into.
class FloorPlanOverlayLayer
{
public:
    virtual ~FloorPlanOverlayLayer();

    // The elements for `planRect` (where the plan image lies), in stacking order; none for a
    // rectangle that is not finite or has no area.
    virtual QList<PlanOverlayElement> elements(const QRectF &planRect) const = 0;

    // The topmost element under `point` that takes taps.
    std::optional<PlanOverlayElement> tappableAt(
        const QRectF &planRect, const QPointF &point) const;
};

// Paints `elements` in order, each in a painter state of its own.
void paintPlanOverlayElements(QPainter &painter, const QList<PlanOverlayElement> &elements,
    const PlanOverlayPaintContext &context);

} // namespace korvane
