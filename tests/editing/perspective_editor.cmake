# The perspective dialog and its canvas over fake services. A screen, so the sanitizer build,
# which has no such library, leaves the program out.
if(TARGET korvane_perspective_editor)
    korvane_add_test(NAME editing_perspective_editor_tests GUI
        SOURCES
            edit_controller_fixtures.h edit_controller_fixtures.cpp
            perspective_editor/perspective_editor_fixtures.h perspective_editor/perspective_editor_fixtures.cpp
            perspective_editor/perspective_editor_state_test.cpp
            perspective_editor/perspective_canvas_test.cpp
            perspective_editor/viewer_perspective_editor_test.cpp
        LIBS korvane_perspective_editor korvane_test_gallery)
endif()
