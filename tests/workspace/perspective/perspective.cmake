# The perspective step over a fake page, a scripted editor and prepared photo edits.
korvane_add_test(NAME workspace_perspective_tests
    SOURCES perspective/photo_perspective_step_test.cpp
    LIBS korvane_workspace_perspective
    GUI)
