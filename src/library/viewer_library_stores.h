#pragma once

namespace korvane {

class AppPaths;
struct PageServices;

// Gives the page the library's stores: the recent files in this user's folder (the settings'
// folder), the home sections and card dates where the page places them beside it, and the
// project covers in "project-covers-v1" there.
void useViewerLibraryStores(PageServices &services, const AppPaths &paths);

} // namespace korvane
