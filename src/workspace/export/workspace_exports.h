#pragma once

#include "workspace/export/export_composite.h"

#include <memory>

namespace korvane {

class ExportFileDialogs;
struct KorvaneWorkspaceSeams;

// Gives the workspace its exports: the export menu in the main window's top bar (quick export
// of the shown photo and the project export), the grids' export of chosen photos and the
// recent files' annotated thumbnails, all drawn with `environment`; the system's file dialogs
// unless `fileDialogs` are given.
void useWorkspaceExports(KorvaneWorkspaceSeams &seams, ViewerExportEnvironment environment = {},
    std::shared_ptr<ExportFileDialogs> fileDialogs = {});

} // namespace korvane
