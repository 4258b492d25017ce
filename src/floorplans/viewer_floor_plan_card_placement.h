#pragma once

#include "shell/settings/viewer_floor_plan_preferences.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace korvane {

// Where the floating floor-plan card stands in the capture view.
struct ViewerFloorPlanCardPlacement
{
    bool shown = false; // the view is too small for any card
    bool compact = false; // the header alone
    QRectF docked; // in its corner, before the drag offset
    QRectF rect; // where it is drawn: docked plus the drag offset, kept inside the view

    bool operator==(const ViewerFloorPlanCardPlacement &) const = default;
};

inline constexpr double kFloorPlanCardHeaderHeight = 38;

bool isRightCorner(ViewerFloorPlanCorner corner);
bool isBottomCorner(ViewerFloorPlanCorner corner);

// The card for a capture view of `space`: compact when collapsed or when less than 180 of
// height is left below `topInset`; narrowed and shortened to fit with 12 pixel margins.
ViewerFloorPlanCardPlacement placeViewerFloorPlanCard(const QSizeF &space,
    const ViewerFloorPlanPreferences &preferences, double topInset, const QPointF &dragOffset);

// The corner a card dropped with its centre at `centre` docks in: right from the middle on,
// bottom from the middle down.
ViewerFloorPlanCorner viewerFloorPlanCornerAt(const QPointF &centre, const QSizeF &space);

// The preferences after the resize handle in the card's inner corner moved by `delta`: the
// width grows towards the view's middle, each size kept within its bounds.
ViewerFloorPlanPreferences resizeViewerFloorPlanCard(
    const ViewerFloorPlanPreferences &preferences, const QPointF &delta);

} // namespace korvane
