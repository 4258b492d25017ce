korvane_add_test(NAME project_structure_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/structure/structure_fixture.h
        ${CMAKE_CURRENT_SOURCE_DIR}/structure/structure_folder_edits_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/structure/structure_capture_edits_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/structure/structure_measurement_move_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/structure/viewer_structure_merge_test.cpp
    LIBS korvane_project_structure)
