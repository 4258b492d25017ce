korvane_add_test(NAME canvas_view_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_view_geometry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/capture_thumbnail_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prepared_photo_links_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/canvas_hit_test_test.cpp ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_input_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/viewer_canvas_failure_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/canvas_tools_test.cpp
    LIBS korvane_canvas)

# Not a test: a timing program, run by hand.
add_executable(canvas_pan_benchmark ${CMAKE_CURRENT_LIST_DIR}/canvas_pan_benchmark.cpp)
target_link_libraries(canvas_pan_benchmark PRIVATE korvane_canvas korvane_benchmark_support Qt6::Widgets)
