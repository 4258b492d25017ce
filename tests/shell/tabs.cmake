# Open tabs and opening files into them.
korvane_add_test(NAME shell_tabs_tests
    SOURCES tabs/initial_project_capture_test.cpp tabs/viewer_open_paths_test.cpp
            tabs/standalone_photo_test.cpp tabs/close_tab_question_test.cpp
            tabs/tabs_page_fixture.h tabs/page_sessions_test.cpp tabs/page_file_opener_test.cpp
            tabs/page_drops_test.cpp tabs/page_tabs_gallery_test.cpp
            tabs/viewer_workspace_tabs_test.cpp tabs/page_host_window_channels_test.cpp
    LIBS korvane_shell korvane_test_gallery korvane_package_fixtures
    GUI)
target_compile_definitions(shell_tabs_tests
    PRIVATE KORVANE_SAMPLE_PACKAGE="${PROJECT_SOURCE_DIR}/samples/sample.korvane")
