# Saving the edits of an open tab as a new, verified package file the user places.
korvane_add_library(NAME workspace_saving
    SOURCES
        saving/verified_revision_copy.h saving/verified_revision_copy.cpp
        saving/local_save_page.h
        saving/local_revision_save.h saving/local_revision_save.cpp
    LIBS korvane_workspace_export korvane_workspace korvane_editing korvane_model korvane_base
         Qt6::Widgets Qt6::Concurrent
    AUTOMOC)
