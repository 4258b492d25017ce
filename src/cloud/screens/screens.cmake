# The cloud screens: the cloud dialog with its sign-in form, the data and sync dialog and the
# cloud inbox. A library of its own above the cloud core, which stays free of widgets.
korvane_add_library(NAME cloud_screens
    SOURCES screens/viewer_cloud_screen_service.h
            screens/live_cloud_screen_service.h screens/live_cloud_screen_service.cpp
            screens/cloud_screen_async.h screens/cloud_screen_parts.h screens/cloud_screen_parts.cpp
            screens/viewer_cloud_texts.h screens/viewer_cloud_texts.cpp
            screens/viewer_cloud_message.h screens/viewer_cloud_message.cpp
            screens/viewer_credentials_dialog.h screens/viewer_credentials_dialog.cpp
            screens/viewer_cloud_project_card.h screens/viewer_cloud_project_card.cpp
            screens/viewer_cloud_save_all.h
            screens/viewer_cloud_dialog.h screens/viewer_cloud_dialog.cpp
            screens/viewer_data_sync_texts.h screens/viewer_data_sync_texts.cpp
            screens/viewer_data_sync_dialog.h screens/viewer_data_sync_dialog.cpp
            screens/viewer_cloud_inbox.h screens/viewer_cloud_inbox.cpp
            screens/viewer_cloud_inbox_view.h screens/viewer_cloud_inbox_view.cpp
            screens/viewer_cloud_inbox_card.h screens/viewer_cloud_inbox_card.cpp
            screens/viewer_cloud_inbox_sources.h screens/viewer_cloud_inbox_sources.cpp
            screens/viewer_cloud_inbox_moves.h screens/viewer_cloud_inbox_moves.cpp
            screens/viewer_cloud_revision_copy.h screens/viewer_cloud_revision_copy.cpp
            screens/viewer_cloud_history_dialog.h screens/viewer_cloud_history_dialog.cpp
            screens/viewer_cloud_folder_archive_dialog.h screens/viewer_cloud_folder_archive_dialog.cpp
    LIBS korvane_cloud korvane_library korvane_shell korvane_look Qt6::Widgets
    AUTOMOC)
# Their place in the main window: the top bar's cloud button and the page's data and sync
# dialog, so this lies above the workspace too.
korvane_add_library(NAME cloud_screens_window
    SOURCES screens/viewer_cloud_screens_window.h screens/viewer_cloud_screens_window.cpp
            screens/viewer_cloud_inbox_page.h screens/viewer_cloud_inbox_page.cpp
            screens/viewer_cloud_inbox_actions.h screens/viewer_cloud_inbox_actions.cpp
            screens/viewer_cloud_inbox_window.h screens/viewer_cloud_inbox_window.cpp
    LIBS korvane_cloud_screens korvane_workspace)
