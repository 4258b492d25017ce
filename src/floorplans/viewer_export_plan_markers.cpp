/*
 * Hands the export a plan's doors and room anchors as they stand after the plan's own edits.
 */
#include "floorplans/viewer_export_plan_markers.h"

#include "floorplans/viewer_floor_plan_marker_projection.h"

namespace korvane {

ViewerExportPlanMarkers viewerExportPlanMarkers(const KorvaneCapture &capture)
{
    ViewerFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(capture);
    return {std::move(projection.doors), std::move(projection.roomAnchors)};
}

} // namespace korvane
