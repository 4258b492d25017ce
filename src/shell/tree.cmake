# The project tree: the order and nesting of its rows, the capture standing for a floor level,
# the tree screen with its toolbar, floor switcher, sections, capture tiles, context menus and
# capture information dialog.
list(APPEND shell_sources
    tree/project_tree_order.h tree/project_tree_order.cpp
    tree/floor_level_overview.h tree/floor_level_overview.cpp
    tree/project_tree_inputs.h tree/project_tree_glyphs.h
    tree/project_tree_menus.h tree/project_tree_menus.cpp
    tree/capture_information.h tree/capture_information.cpp
    tree/project_tree_capture_tile.h tree/project_tree_capture_tile.cpp
    tree/project_tree_section.h tree/project_tree_section.cpp
    tree/project_tree_row_widgets.h tree/project_tree_row_widgets.cpp
    tree/project_tree_floor_switcher.h tree/project_tree_floor_switcher.cpp
    tree/korvane_project_tree.h tree/korvane_project_tree.cpp
    tree/korvane_project_tree_reveal.cpp tree/korvane_project_tree_geometry.cpp
    tree/korvane_project_tree_menus.cpp)
list(APPEND shell_libs korvane_model korvane_canvas korvane_floor_level_labels korvane_markers
    korvane_room_icons korvane_icon_widgets)
