# The project tree: the order and nesting of its rows and the capture standing for a floor level.
list(APPEND shell_sources
    tree/project_tree_order.h tree/project_tree_order.cpp
    tree/floor_level_overview.h tree/floor_level_overview.cpp)
list(APPEND shell_libs korvane_model)
