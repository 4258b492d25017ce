# Printing the visible view, through a host window whose printer records what it is given.
korvane_add_test(NAME workspace_printing_tests
    SOURCES printing/viewport_printing_test.cpp
    LIBS korvane_workspace_printing korvane_host
    GUI)
