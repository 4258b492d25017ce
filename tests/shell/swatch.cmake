# The layer swatch: its look, tooltip, gestures and keys.
korvane_add_test(NAME shell_swatch_tests
    SOURCES swatch/swatch_events.h swatch/viewer_layer_swatch_test.cpp
    LIBS korvane_shell korvane_test_gallery
    GUI)
