# The main window: the screen for the page's state (top bar with its buttons, tab strip, centre,
# busy bar, presentation view), the page's shortcuts, and the stand-ins for the parts it places
# until they are given.
target_sources(korvane_workspace PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/workspace_layout_page.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_parts.h
    ${CMAKE_CURRENT_LIST_DIR}/grid_actions.h
    ${CMAKE_CURRENT_LIST_DIR}/tree_structure_actions.h
    ${CMAKE_CURRENT_LIST_DIR}/stand_in_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/elided_text.h
    ${CMAKE_CURRENT_LIST_DIR}/elided_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/part_slot.h
    ${CMAKE_CURRENT_LIST_DIR}/part_slot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/retired_widget.h
    ${CMAKE_CURRENT_LIST_DIR}/retired_widget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/surface_plate.h
    ${CMAKE_CURRENT_LIST_DIR}/surface_plate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/top_bar_buttons.h
    ${CMAKE_CURRENT_LIST_DIR}/top_bar_buttons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_top_bar.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_top_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_shortcuts.h
    ${CMAKE_CURRENT_LIST_DIR}/page_shortcuts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/centre_rules.h
    ${CMAKE_CURRENT_LIST_DIR}/centre_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_grid_stand_in.h
    ${CMAKE_CURRENT_LIST_DIR}/capture_grid_stand_in.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_centre.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_centre.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation_view.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_tree_inputs.h
    ${CMAKE_CURRENT_LIST_DIR}/project_tree_inputs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_real_parts.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_real_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_screen.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_screen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_layout_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_layout_controller.cpp)
target_link_libraries(korvane_workspace PUBLIC korvane_canvas)
