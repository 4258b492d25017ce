# Saving the edits of an open tab as a new, verified package file the user places.
korvane_add_library(NAME workspace_saving
    SOURCES
        saving/verified_revision_copy.h saving/verified_revision_copy.cpp
        saving/local_save_page.h
        saving/local_revision_save.h saving/local_revision_save.cpp
    LIBS korvane_workspace_export korvane_workspace korvane_editing korvane_model korvane_base
         Qt6::Widgets Qt6::Concurrent
    AUTOMOC)
# Both tab-wide edit operations over the workspace, for the toolbar and the shortcuts.
korvane_add_library(NAME workspace_edit_operations
    SOURCES saving/workspace_edit_operations.h saving/workspace_edit_operations.cpp
    LIBS korvane_workspace_saving korvane_workspace_perspective korvane_workspace_editor
         korvane_workspace Qt6::Widgets
    AUTOMOC)
