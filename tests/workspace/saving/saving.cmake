# Saving a tab's edits as a new package, over a fake page, scripted dialogs and a writer of
# fixed bytes.
korvane_add_test(NAME workspace_saving_tests
    SOURCES saving/local_revision_save_test.cpp
    LIBS korvane_workspace_saving
    GUI)
