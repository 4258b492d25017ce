# The perspective step of the shown photo: opens the perspective editor and applies its result.
korvane_add_library(NAME workspace_perspective
    SOURCES
        perspective/perspective_edit_page.h
        perspective/perspective_editor_launcher.h
        perspective/dialog_perspective_editor_launcher.h perspective/dialog_perspective_editor_launcher.cpp
        perspective/photo_perspective_step.h perspective/photo_perspective_step.cpp
    LIBS korvane_workspace korvane_perspective_editor korvane_editing korvane_model korvane_base
         Qt6::Widgets
    AUTOMOC)
