# The update offer and its prompt host, the About dialog and the settings dialog, with their
# galleries.
korvane_add_test(NAME shell_dialogs_tests
    SOURCES dialogs/dialog_test_support.h dialogs/viewer_update_dialog_test.cpp
            dialogs/viewer_about_dialog_test.cpp dialogs/viewer_settings_dialog_test.cpp
            dialogs/viewer_dialogs_test.cpp
    LIBS korvane_shell korvane_test_gallery
    GUI)
