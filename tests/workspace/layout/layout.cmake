# The main window: the top bar's table, the shortcuts, the centre's rules, the screen over fake
# page operations, the whole window over a real page, and its gallery.
korvane_add_test(NAME workspace_layout_tests
    SOURCES layout/logging_actions.h layout/layout_facts.h layout/layout_rules_test.cpp
            layout/main_window_fixture.h layout/main_window_test.cpp
            layout/screen_test.cpp layout/main_window_gallery_test.cpp
    LIBS korvane_workspace korvane_test_gallery korvane_package_fixtures Qt6::Test
    GUI)
target_compile_definitions(workspace_layout_tests
    PRIVATE KORVANE_SAMPLE_PACKAGE="${PROJECT_SOURCE_DIR}/samples/sample.korvane")
# The editing surfaces and the local save placed in the whole window.
korvane_add_test(NAME workspace_editing_window_tests
    SOURCES layout/main_window_fixture.h layout/editing_window_test.cpp
    LIBS korvane_workspace_editing_window korvane_workspace korvane_test_gallery
         korvane_package_fixtures Qt6::Test
    GUI)
