# Workspace chrome around the photo view: the project and standalone-photo headers with their
# breadcrumbs, and the layer rail with its swatches.
list(APPEND shell_sources
    chrome/glyph_tool_button.h chrome/glyph_tool_button.cpp
    chrome/project_header.h chrome/project_header.cpp
    chrome/surface_backdrop.h chrome/surface_backdrop.cpp
    chrome/viewer_layer_rail.h chrome/viewer_layer_rail.cpp)
list(APPEND shell_libs korvane_canvas)
