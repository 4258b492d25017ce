# Tests of the failure texts.
korvane_add_test(NAME shell_errors_tests
    SOURCES error_message_test.cpp error_message_tables_test.cpp
    LIBS korvane_shell)
