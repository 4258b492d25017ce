# The editing surfaces and the tab-wide edit operations placed in the program's main window.
korvane_add_library(NAME workspace_editing_window
    SOURCES
        window/editing_window_keys.h window/editing_window_keys.cpp
        window/workspace_editing_window.h window/workspace_editing_window.cpp
    LIBS korvane_workspace_edit_operations korvane_workspace_editor korvane_workspace_export
         korvane_workspace korvane_editing Qt6::Widgets)
