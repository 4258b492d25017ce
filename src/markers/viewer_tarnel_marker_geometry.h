#pragma once

#include "markers/tarnel_floor_plan_door_captions.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace korvane {

struct ViewerTarnelDoor;

// Floor-plan markers are designed in a 60 by 60 unit box; a marker's extent over 60 is its
// scale on the plan.
inline constexpr double kTarnelMarkerDesignBox = 60;
// The side of a marker without a usable size, as a fraction of the plan width.
inline constexpr double kTarnelMarkerFallbackFraction = 0.058;
// A door's glyph box is 56 of the 60 design units; doors scale by 60/56 so that the glyph, not
// the whole box, spans the door's size.
inline constexpr double kTarnelDoorGlyphFactor = 15.0 / 14.0;

// A plan rectangle (where the floor-plan image lies in the drawing's coordinates) is usable when
// its edges are finite and it has a positive width and height.
bool isUsableTarnelPlanRect(const QRectF &plan);

// The side of the square a marker occupies on `plan`: `sizeFraction` of the plan width (times
// the door factor for doors), or 5.8 % of the plan width when the size is not a positive
// finite number or the product is not. 0 for an unusable plan.
double viewerTarnelMarkerExtent(
    const QRectF &plan, double sizeFraction, bool doorGlyphFraction = false);

// What the overlays read of one marker. A marker the door-plan records would never hold (a
// field missing or of the wrong type) throws FormatException "Invalid floor-plan marker.".
struct TarnelMarkerFields
{
    QString id;
    QString label;
    double x = 0;
    double y = 0;
    double sizeFraction = 0;
    double rotation = 0;

    static TarnelMarkerFields of(const ViewerTarnelDoor &marker);
};

// One caption anchor per marker, in list order (index = place in the list): the centre of the
// marker on the plan and its scale, extent / 60 with the door factor for doors. Empty for an
// unusable plan. Also what the canvas and the floor plan hit-test markers with.
QList<TarnelFloorPlanDoorCaptionAnchor> viewerFloorPlanMarkerAnchors(
    const QList<ViewerTarnelDoor> &markers, const QRectF &plan);

// The caption placements of the door markers among `markers` (by index), laid out over
// `plan`. Throws the caption layout's ArgumentFailure for an unusable plan.
QMap<int, TarnelFloorPlanDoorCaptionPlacement> layoutTarnelDoorMarkerCaptions(
    const QList<ViewerTarnelDoor> &markers, const QList<TarnelFloorPlanDoorCaptionAnchor> &anchors,
    const QRectF &plan);

} // namespace korvane
