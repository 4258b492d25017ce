# The centre of the workspace: what it shows for the page state (the photo view's inputs and
# callbacks, the layers over it, the empty state, the photo-link preview) and the widgets that
# show it, with the seams of the review, the floor plans and the page's photo operations.
target_sources(korvane_workspace PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/workspace_review_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_export_review.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_floor_plans.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_photo_actions.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_seam_defaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_photo_area_model.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_photo_area_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_empty_state_rules.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_empty_state_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_canvas_composition.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_canvas_composition.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_empty_state_panel.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_empty_state_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_floor_plan_drop_hint.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_floor_plan_drop_hint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_tonal_button.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_tonal_button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_photo_area.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_photo_area.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace_photo_link_hover_layer.h
    ${CMAKE_CURRENT_LIST_DIR}/workspace_photo_link_hover_layer.cpp)
target_link_libraries(korvane_workspace PUBLIC korvane_icon_widgets korvane_icon_catalog)
