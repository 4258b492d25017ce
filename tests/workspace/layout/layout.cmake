# The main window: the top bar's table, the shortcuts, the centre's rules, the screen over fake
# page operations, the whole window over a real page, and its gallery.
find_package(Qt6 REQUIRED COMPONENTS Test)
korvane_add_test(NAME workspace_layout_tests
    SOURCES layout/logging_actions.h layout/layout_facts.h layout/layout_rules_test.cpp
    LIBS korvane_workspace korvane_test_gallery Qt6::Test
    GUI)
