korvane_add_test(NAME shell_loading_tests
    SOURCES korvane_loading_painter_test.cpp viewer_loading_canvas_test.cpp
            viewer_loading_gallery_test.cpp loading_test_images.h
            viewer_animated_side_panel_test.cpp
    LIBS korvane_shell korvane_test_gallery
    GUI)
