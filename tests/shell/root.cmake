# The start-up, the app root, its cloud lifetime holder, foreground state and update controller.
korvane_add_test(NAME shell_root_tests
    SOURCES fake_cloud_service.h viewer_cloud_lifetime_test.cpp viewer_foreground_state_test.cpp
            viewer_update_controller_test.cpp korvane_viewer_app_test.cpp
            viewer_startup_test.cpp
    LIBS korvane_shell korvane_test_gallery
    GUI)
target_compile_definitions(shell_root_tests
    PRIVATE KORVANE_SAMPLE_PACKAGE="${PROJECT_SOURCE_DIR}/samples/sample.korvane")
