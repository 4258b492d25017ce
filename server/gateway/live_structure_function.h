#pragma once

namespace korvane::server {

class FunctionRegistry;

// "korvane-live-structure": binds a sibling project to one of the caller's cloud projects,
// reports the link's health, disconnects it or moves it to another project. The database
// does the work (public.korvane_live_structure); refusals come back as {"error","reason"}.
// The action "floor_plan_asset" answers a floor plan's image (floor_plan_asset_function.h).
void addLiveStructureFunction(FunctionRegistry &registry);

} // namespace korvane::server
