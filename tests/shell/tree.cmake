# The project tree: its order, the floor overview capture, the tree screen and its gallery.
korvane_add_test(NAME project_tree_order_test
    SOURCES tree/tree_records.h tree/project_tree_order_test.cpp
    LIBS korvane_shell)
korvane_add_test(NAME floor_overview_test
    SOURCES tree/tree_records.h tree/floor_overview_test.cpp
    LIBS korvane_shell)
korvane_add_test(NAME project_tree_tests
    SOURCES tree/tree_records.h tree/tree_fixture.h tree/korvane_project_tree_test.cpp
            tree/project_tree_gallery_test.cpp
    LIBS korvane_shell korvane_test_gallery
    GUI)
# A benchmark, not a test: build and run it by hand.
add_executable(project_tree_benchmark tree/project_tree_benchmark.cpp)
target_include_directories(project_tree_benchmark PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(project_tree_benchmark PRIVATE korvane_shell)
