# Moving photos between the owner's cloud projects from the project grid: the move flow over
# the page and the cloud service, and its review and account access. Above the library's grid
# and dialog, so it is a library of its own.
korvane_ui_folder()
korvane_add_library(NAME transfer_moves
    SOURCES moves/capture_move_ports.h moves/capture_move_listing.h moves/capture_move_listing.cpp
            moves/capture_move_texts.h moves/capture_move_texts.cpp moves/viewer_capture_move_flow.h moves/viewer_capture_move_flow.cpp
            moves/capture_move_attempt_p.h moves/viewer_capture_move_flow_checks.cpp moves/viewer_capture_move_flow_pending.cpp
            moves/viewer_cloud_move_team_access.h moves/viewer_cloud_move_team_access.cpp
            moves/service_capture_move_cloud.h moves/service_capture_move_cloud.cpp
            moves/page_capture_move_page.h moves/page_capture_move_page.cpp
            moves/viewer_capture_moves_window.h moves/viewer_capture_moves_window.cpp
    LIBS korvane_sync_tabs korvane_transfer korvane_transfer_structure korvane_project_grid_window korvane_cloud_screens korvane_workspace korvane_shell)
