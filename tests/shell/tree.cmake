# The project tree: its order and the floor overview capture.
korvane_add_test(NAME project_tree_order_test
    SOURCES tree/tree_records.h tree/project_tree_order_test.cpp
    LIBS korvane_shell)
korvane_add_test(NAME floor_overview_test
    SOURCES tree/tree_records.h tree/floor_overview_test.cpp
    LIBS korvane_shell)
