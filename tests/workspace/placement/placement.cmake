# The placement of markers and text notes, the line selection, following floor-plan markers to
# their photos and the photo moves, over a fake page with scripted dialogs; and the gallery of
# the dialogs.
korvane_add_test(NAME workspace_placement_tests
    SOURCES placement/placement_fixture.h placement/line_selection_rules_test.cpp
            placement/placement_actions_test.cpp placement/plan_targets_test.cpp
            placement/placement_dialogs_test.cpp
    LIBS korvane_workspace_placement korvane_test_gallery
    GUI)
