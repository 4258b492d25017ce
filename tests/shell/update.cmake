# The updater: manifest rules, the check over HTTPS, downloads, the hand-over and relaunch paths,
# end to end with the portable helper program.
korvane_add_test(NAME shell_update_tests
    SOURCES update/update_test_origin.h update/update_test_server.h
            update/viewer_update_manifest_test.cpp update/viewer_update_check_test.cpp
    LIBS korvane_shell korvane_tls_test_server)
