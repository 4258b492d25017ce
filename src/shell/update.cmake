# The updater: the release manifest's rules, the check, the installer download and its checks,
# the hand-over to the helper process (its files, token, script and arguments) and the relaunch
# paths; the update folder is this user's alone (its portable and Windows forms).
list(APPEND shell_sources
    update/viewer_update_failure.h
    update/viewer_update_manifest.h update/viewer_update_manifest.cpp
    update/update_http_get.h update/update_http_get.cpp
    update/viewer_update_folder.h
    update/viewer_update_handover.h update/viewer_update_handover.cpp
    update/viewer_update_helper_script.cpp
    update/viewer_update_relaunch_file.h update/viewer_update_relaunch.cpp
    update/viewer_update_service.h update/viewer_update_service.cpp
    update/viewer_update_download.cpp update/viewer_update_launch.cpp)
korvane_system_sources(shell_sources
    WINDOWS update/viewer_update_folder_win.cpp ELSEWHERE update/viewer_update_folder_portable.cpp)
list(APPEND shell_libs korvane_cloud korvane_platform korvane_build_constants Qt6::Network
    Qt6::Concurrent)
# The helper program that installs an update outside Windows: a program of its own folder.
add_subdirectory(update/helper)
