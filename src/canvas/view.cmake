# The interactive photo view, its tools and capture thumbnails, added to the canvas library.
target_sources(korvane_canvas PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/canvas_view_geometry.h ${CMAKE_CURRENT_LIST_DIR}/canvas_view_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_edit_session.h
    ${CMAKE_CURRENT_LIST_DIR}/floor_plan_overlay_layer.h ${CMAKE_CURRENT_LIST_DIR}/floor_plan_overlay_layer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prepared_photo_links.h ${CMAKE_CURRENT_LIST_DIR}/prepared_photo_links.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_hit_test.h ${CMAKE_CURRENT_LIST_DIR}/canvas_hit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/photo_link_lookup.h ${CMAKE_CURRENT_LIST_DIR}/photo_link_lookup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_inputs.h ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_inputs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_layer_cache.h ${CMAKE_CURRENT_LIST_DIR}/canvas_layer_cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_zoom_animation.h ${CMAKE_CURRENT_LIST_DIR}/canvas_zoom_animation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas.h ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_input.cpp
    # The view's tools and the review menu.
    ${CMAKE_CURRENT_LIST_DIR}/canvas_tool.h ${CMAKE_CURRENT_LIST_DIR}/canvas_review_tool.h
    ${CMAKE_CURRENT_LIST_DIR}/canvas_tool_host.h
    ${CMAKE_CURRENT_LIST_DIR}/canvas_edit_tool.h ${CMAKE_CURRENT_LIST_DIR}/canvas_edit_tool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_pan_tool.h ${CMAKE_CURRENT_LIST_DIR}/canvas_pan_tool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/review_line_tool.h ${CMAKE_CURRENT_LIST_DIR}/review_line_tool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/comment_placement_tool.h ${CMAKE_CURRENT_LIST_DIR}/comment_placement_tool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/request_move_tool.h ${CMAKE_CURRENT_LIST_DIR}/request_move_tool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/photo_link_hover_tool.h ${CMAKE_CURRENT_LIST_DIR}/photo_link_hover_tool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_review_menu.h ${CMAKE_CURRENT_LIST_DIR}/canvas_review_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_thumbnail.h ${CMAKE_CURRENT_LIST_DIR}/capture_thumbnail.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_source_image.h ${CMAKE_CURRENT_LIST_DIR}/viewer_source_image.cpp)
target_link_libraries(korvane_canvas PUBLIC korvane_review korvane_look Qt6::Widgets Qt6::Concurrent)
