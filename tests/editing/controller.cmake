korvane_add_test(NAME editing_controller_tests
    SOURCES
        edit_controller_fixtures.h edit_controller_fixtures.cpp
        sketch_element_id_test.cpp
        edit_controller_test.cpp
        edit_controller_elements_test.cpp
        edit_controller_layers_test.cpp
        edit_controller_history_test.cpp
        edit_controller_photo_test.cpp
    LIBS korvane_editing)
