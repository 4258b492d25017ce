# Tests of this part: korvane_add_test(...).
korvane_add_test(NAME shell_launch_tests
    SOURCES viewer_launch_request_test.cpp viewer_build_identity_store_test.cpp
    LIBS korvane_shell)
