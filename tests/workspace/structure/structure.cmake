# The page's structure edits and floor levels over a fake page, cloud, dialogs and writer; the
# structure dialogs with their gallery.
korvane_add_test(NAME workspace_structure_tests
    SOURCES structure/structure_fakes.h structure/workspace_structure_operations_test.cpp
            structure/floor_levels_test.cpp structure/structure_dialogs_test.cpp
            structure/workspace_structure_seams_test.cpp
    LIBS korvane_workspace_structure_window korvane_workspace_structure korvane_test_gallery Qt6::Test
    GUI)
target_include_directories(workspace_structure_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
