# The controls of the workspace chrome and their geometry.
korvane_add_test(NAME shell_controls_tests
    SOURCES controls/photo_link_geometry_test.cpp controls/viewer_topbar_action_button_test.cpp
            controls/photo_arrow_test.cpp controls/photo_link_hover_overlay_test.cpp
            controls/controls_gallery_test.cpp controls/controls_test_support.h
    LIBS korvane_shell korvane_test_gallery
    GUI)
