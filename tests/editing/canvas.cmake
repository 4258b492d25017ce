# The photo view's pointer input with a real edit controller. The canvas is a UI library, left
# out of the sanitizer build.
if(TARGET korvane_canvas)
    korvane_add_test(NAME editing_canvas_tests GUI
        SOURCES canvas_input_test.cpp
        LIBS korvane_editing korvane_canvas)
endif()
