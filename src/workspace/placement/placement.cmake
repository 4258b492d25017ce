# The page's operations on one point, line or marker of the shown capture: the marker and
# text dialogs, the line selection, following floor-plan markers to their photos and the
# photo moves published as structure edits, given to the workspace as its photo actions.
korvane_add_library(NAME workspace_placement
    SOURCES
        placement/line_selection_rules.h placement/line_selection_rules.cpp
        placement/placement_dialog_parts.h placement/placement_dialog_parts.cpp
        placement/marker_placement_dialog.h placement/marker_placement_dialog.cpp
        placement/text_placement_dialog.h placement/text_placement_dialog.cpp
        placement/floor_plan_photo_chooser.h placement/floor_plan_photo_chooser.cpp
        placement/placement_dialogs.h placement/placement_dialogs.cpp
        placement/placement_context.h placement/placement_context.cpp
        placement/sketch_placement.h placement/sketch_placement.cpp
        placement/floor_plan_target_follower.h placement/floor_plan_target_follower.cpp
        placement/photo_structure_moves.h placement/photo_structure_moves.cpp
        placement/workspace_placement_actions.h placement/workspace_placement_actions.cpp
    LIBS korvane_workspace_editor korvane_workspace korvane_editing korvane_look Qt6::Widgets)
