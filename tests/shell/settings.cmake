# The user settings and the settings file.
korvane_add_test(NAME shell_settings_tests
    SOURCES settings/viewer_settings_test.cpp settings/viewer_settings_store_test.cpp
            settings/capture_order_test.cpp
    LIBS korvane_shell)
