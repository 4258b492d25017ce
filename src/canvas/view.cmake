# The interactive photo view and capture thumbnails, added to the canvas library.
target_sources(korvane_canvas PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/canvas_view_geometry.h ${CMAKE_CURRENT_LIST_DIR}/canvas_view_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_edit_session.h
    ${CMAKE_CURRENT_LIST_DIR}/floor_plan_overlay_layer.h ${CMAKE_CURRENT_LIST_DIR}/floor_plan_overlay_layer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prepared_photo_links.h ${CMAKE_CURRENT_LIST_DIR}/prepared_photo_links.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas.h ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_photo_links.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canvas_hit_test.h ${CMAKE_CURRENT_LIST_DIR}/canvas_hit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_thumbnail.h ${CMAKE_CURRENT_LIST_DIR}/capture_thumbnail.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_source_image.h ${CMAKE_CURRENT_LIST_DIR}/viewer_source_image.cpp)
target_link_libraries(korvane_canvas PUBLIC korvane_review korvane_look Qt6::Widgets Qt6::Concurrent)
