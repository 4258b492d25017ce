korvane_add_test(NAME shell_loading_tests
    SOURCES korvane_loading_painter_test.cpp loading_test_images.h
    LIBS korvane_shell
    GUI)
