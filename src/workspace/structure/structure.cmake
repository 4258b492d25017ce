# The page's structure edits of the open cloud project: the start check, the scope, publishing a
# structure draft as a new revision, the folder and photo operations and the floor levels, over
# the cloud records of one small interface (no cloud project by default).
korvane_add_library(NAME workspace_structure
    SOURCES
        structure/structure_edit_page.h structure/structure_edit_texts.h
        structure/workspace_structure_cloud.h structure/workspace_structure_cloud.cpp
        structure/workspace_structure_dialogs.h
        structure/structure_edit_scope.h structure/structure_edit_scope.cpp
        structure/structure_publish_steps_p.h
        structure/structure_draft_publisher.h structure/structure_draft_publisher.cpp
        structure/workspace_structure_operations.h structure/workspace_structure_operations.cpp
        structure/floor_level_list.h structure/floor_level_list.cpp
        structure/floor_levels_flow.h structure/floor_levels_flow.cpp
        structure/structure_glyphs.h
        structure/structure_name_dialog.h structure/structure_name_dialog.cpp
        structure/structure_question_dialog.h structure/structure_question_dialog.cpp
        structure/floor_level_manager_dialog.h structure/floor_level_manager_dialog.cpp
        structure/widget_structure_dialogs.h structure/widget_structure_dialogs.cpp
    LIBS korvane_project_structure korvane_workspace korvane_shell korvane_editing korvane_model
         korvane_base Qt6::Widgets
    AUTOMOC)
# The structure edits placed in the program's window: the photo placement's seam and the project
# tree's commands.
korvane_add_library(NAME workspace_structure_window
    SOURCES
        structure/workspace_structure_page.h structure/workspace_structure_page.cpp
        structure/workspace_structure.h structure/workspace_structure.cpp
    LIBS korvane_workspace_structure korvane_workspace Qt6::Widgets)
