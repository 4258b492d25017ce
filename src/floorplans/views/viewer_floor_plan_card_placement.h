#pragma once

#include "shell/settings/viewer_floor_plan_preferences.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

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

// The photo arrows of the capture view, which the card keeps clear of: one at each side,
// `edgeInset` from it, `size` large and centred from top to bottom.
struct ViewerFloorPlanCardArrows
{
    double edgeInset = 0;
    QSizeF size;

    bool operator==(const ViewerFloorPlanCardArrows &) const = default;
};

bool isRightCorner(ViewerFloorPlanCorner corner);
bool isBottomCorner(ViewerFloorPlanCorner corner);

// The card for a capture view of `space`: compact when collapsed or when less than 180 of
// height is left below `topInset`; narrowed and shortened to fit with 12 pixel margins. With
// `arrows`, a card docked beside an arrow (its rows meeting the arrow's, 8 pixels around it)
// keeps 8 pixels from the arrow's inner edge instead of 12 from the side, narrowed where it
// must be, so the arrow stays in sight and can be clicked.
ViewerFloorPlanCardPlacement placeViewerFloorPlanCard(const QSizeF &space,
    const ViewerFloorPlanPreferences &preferences, double topInset, const QPointF &dragOffset,
    const std::optional<ViewerFloorPlanCardArrows> &arrows = std::nullopt);

// The corner a card dropped with its centre at `centre` docks in: right from the middle on,
// bottom from the middle down.
ViewerFloorPlanCorner viewerFloorPlanCornerAt(const QPointF &centre, const QSizeF &space);

// The preferences after the resize handle in the card's inner corner moved by `delta`: the
// width grows towards the view's middle, each size kept within its bounds.
ViewerFloorPlanPreferences resizeViewerFloorPlanCard(
    const ViewerFloorPlanPreferences &preferences, const QPointF &delta);

} // namespace korvane
