korvane_add_test(NAME project_structure_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/structure/structure_fixture.h
        ${CMAKE_CURRENT_SOURCE_DIR}/structure/structure_folder_edits_test.cpp
    LIBS korvane_project_structure)
