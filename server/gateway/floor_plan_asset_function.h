#pragma once

#include "gateway/http_message.h"
#include "gateway/identity.h"

namespace korvane::server {

class PgConnection;

// The live-structure function's action "floor_plan_asset": the PNG of a floor plan of the
// structure's current generation, answered as "application/octet-stream" to the project's
// owner or a member of a team it is shared with. The database picks the image
// (public.korvane_structure_floor_plan_asset); refusals come back as {"error","reason"}.
HttpReply floorPlanAssetReply(const Json &body, const Identity &caller, PgConnection &connection);

} // namespace korvane::server
