# Saving a tab's edits as a new package, over a fake page, scripted dialogs and a writer of
# fixed bytes; both tab-wide edit operations over a workspace with a fake page.
korvane_add_test(NAME workspace_saving_tests
    SOURCES saving/local_revision_save_test.cpp saving/workspace_edit_operations_test.cpp
    LIBS korvane_workspace_saving korvane_workspace_edit_operations
    GUI)
target_include_directories(workspace_saving_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
