# The updater: manifest rules, the check and downloads over HTTPS, the hand-over and relaunch
# paths, end to end with the portable helper program and fake app and installer scripts.
korvane_add_test(NAME shell_update_tests
    SOURCES update/update_test_origin.h update/update_test_server.h update/pending_answer.h
            update/viewer_update_manifest_test.cpp update/viewer_update_check_test.cpp
            update/viewer_update_download_test.cpp update/viewer_update_relaunch_test.cpp
            update/viewer_update_handover_test.cpp
    LIBS korvane_shell korvane_tls_test_server)
add_dependencies(shell_update_tests korvane_update_helper)
target_compile_definitions(shell_update_tests PRIVATE
    KORVANE_UPDATE_HELPER="$<TARGET_FILE:korvane_update_helper>"
    KORVANE_UPDATE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/update/golden")
