# The project grid: the folder index, the selection and the drop rules as plain values, the
# drag controller, tiles, rows, cards, header and menus, and the grid that holds them.
list(APPEND library_sources
    viewer_project_grid_inputs.h
    viewer_grid_folder_index.h viewer_grid_folder_index.cpp
    viewer_photo_selection.h viewer_photo_selection.cpp
    viewer_grid_drop_rules.h viewer_grid_drop_rules.cpp)
list(APPEND library_sources
    viewer_grid_element_host.h viewer_grid_pointer_gesture.h viewer_grid_pointer_gesture.cpp
    viewer_folder_contents_drop_target.h viewer_folder_contents_drop_target.cpp
    viewer_grid_drag_controller.h viewer_grid_drag_controller.cpp
    viewer_grid_drag_pictures.h viewer_grid_drag_pictures.cpp
    viewer_grid_capture_tile.h viewer_grid_capture_tile.cpp
    viewer_grid_capture_flow.h viewer_grid_capture_flow.cpp
    viewer_grid_folder_element.h viewer_grid_folder_element.cpp
    viewer_project_grid_header.h viewer_project_grid_header.cpp
    viewer_project_grid_menus.h viewer_project_grid_menus.cpp
    viewer_project_grid.h viewer_project_grid.cpp viewer_project_grid_actions.cpp)
# The choice of where moved photos go.
list(APPEND library_sources
    viewer_capture_move_destination.h viewer_capture_move_destination.cpp
    viewer_capture_move_destination_dialog.h viewer_capture_move_destination_dialog.cpp)
