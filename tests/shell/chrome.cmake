# The project and standalone-photo headers and the layer rail, with their gallery.
korvane_add_test(NAME shell_chrome_tests
    SOURCES chrome/project_header_test.cpp chrome/viewer_layer_rail_test.cpp
            chrome/chrome_gallery_test.cpp
    LIBS korvane_shell korvane_test_gallery
    GUI)
