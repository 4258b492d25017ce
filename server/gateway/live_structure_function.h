#pragma once

namespace korvane::server {

class FunctionRegistry;

// "korvane-live-structure": binds a sibling project to one of the caller's cloud projects,
// reports the link's health, disconnects it or moves it to another project. The database
// does the work (public.korvane_live_structure); refusals come back as {"error","reason"}.
void addLiveStructureFunction(FunctionRegistry &registry);

} // namespace korvane::server
