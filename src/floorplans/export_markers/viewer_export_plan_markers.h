#pragma once

#include "workspace/export/export_plan_markers.h"

namespace korvane {

// The floor-plan markers exports draw over a capture, from its marker projection: the
// projector the program gives the export renderer.
ViewerExportPlanMarkers viewerExportPlanMarkers(const KorvaneCapture &capture);

} // namespace korvane
