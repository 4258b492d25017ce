/*
 * Runs the viewer's marker projection over the capture and fills the export's markers from its
 * doors and room anchors.
 */
#include "floorplans/export_markers/viewer_export_plan_markers.h"

#include "floorplans/viewer_floor_plan_marker_projection.h"

namespace korvane {

ViewerExportPlanMarkers viewerExportPlanMarkers(const KorvaneCapture &capture)
{
    const SharedFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(capture);
    return { projection->doors, projection->roomAnchors };
}

} // namespace korvane
