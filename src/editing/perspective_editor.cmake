# The perspective dialog and its canvas: a screen, so a library of its own that the sanitizer
# build leaves out (the geometry, detectors and warp below it stay in korvane_editing).
korvane_add_library(NAME perspective_editor AUTOMOC
    SOURCES
        perspective_editor/perspective_editor_inputs.h perspective_editor/perspective_editor_inputs.cpp
        perspective_editor/perspective_editor_state.h perspective_editor/perspective_editor_state.cpp
        perspective_editor/perspective_editor_tasks.cpp
        perspective_editor/perspective_editor_look.h
        perspective_editor/perspective_canvas_geometry.h perspective_editor/perspective_canvas_geometry.cpp
        perspective_editor/perspective_painters.h perspective_editor/perspective_painters.cpp
        perspective_editor/perspective_button.h perspective_editor/perspective_button.cpp
        perspective_editor/perspective_canvas_overlays.h perspective_editor/perspective_canvas_overlays.cpp
        perspective_editor/perspective_canvas.h perspective_editor/perspective_canvas.cpp
        perspective_editor/perspective_side_panel.h perspective_editor/perspective_side_panel.cpp
        perspective_editor/perspective_editor_footer.h perspective_editor/perspective_editor_footer.cpp
        perspective_editor/perspective_editor_body.h perspective_editor/perspective_editor_body.cpp
        perspective_editor/viewer_perspective_editor.h perspective_editor/viewer_perspective_editor.cpp
    LIBS korvane_editing korvane_icon_catalog korvane_canvas korvane_look korvane_base
         Qt6::Widgets Qt6::Concurrent)
