# The page's cloud synchronisation: the refresh cycle with its timer and change hints, the
# account changes, and what the program's parts below it (structure edits, imports, photo
# moves) read of it. Above the page, the transfer's window parts and the imports, so a library
# of its own.
korvane_ui_folder()
korvane_add_library(NAME sync_page
    SOURCES cloud_sync_parts.h cloud_sync_parts.cpp
            cloud_inbox_controller.h cloud_inbox_controller.cpp
            team_project_sources.h team_projects_controller.h team_projects_controller.cpp
            page_team_release.h page_team_release.cpp
            linked_structure_cloud.h linked_structure_cloud.cpp
            linked_structure_controller.h linked_structure_controller.cpp
            cloud_refresh_controller.h cloud_refresh_controller.cpp
            cloud_account_controller.h cloud_account_controller.cpp
            page_cloud_sync.h page_cloud_sync.cpp
            viewer_cloud_sync_parts.h viewer_cloud_sync_parts.cpp
            viewer_cloud_library_of.h viewer_cloud_library_of.cpp
            viewer_cloud_import_gateway.h viewer_cloud_import_gateway.cpp
            tab_draft_controller.h tab_draft_controller.cpp
            linked_structure_cache.h linked_structure_cache.cpp
            tab_publish_cloud.h tab_publish_cloud.cpp
            tab_publish_controller.h tab_publish_controller.cpp
            session_rebase.h session_rebase.cpp
            open_head_refresher.h open_head_refresher.cpp
            sibling_launch_bridge.h sibling_launch_page.h
            sibling_launch_controller.h sibling_launch_controller.cpp
            tarnel_launch_dialog.h tarnel_launch_dialog.cpp
            viewer_sibling_launch_bridge.h viewer_sibling_launch_bridge.cpp
            viewer_sibling_launch_page.h viewer_sibling_launch_page.cpp
            page_sibling_launches.h page_sibling_launches.cpp
            team_invitation_page.h team_invitation_controller.h team_invitation_controller.cpp
            data_sync_feeder.h data_sync_feeder.cpp
    LIBS korvane_sync korvane_sync_tabs korvane_transfer_structure korvane_transfer korvane_editing
         korvane_workspace_imports korvane_cloud_screens_window korvane_workspace korvane_bridge_page korvane_bridge_service korvane_shell
         korvane_project_structure korvane_bridge_store korvane_bridge korvane_teams korvane_cloud Qt6::Widgets
    AUTOMOC)
