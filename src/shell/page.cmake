# The main page: its state split into small controllers (status, liveness, tabs and the shown
# tab's view, stores, lifecycle), the hook interfaces of the controllers the program gives it, the
# handle on the project tree, the message bar and the empty page.
list(APPEND shell_sources
    page/page_status.h page/page_status.cpp
    page/page_liveness.h page/page_liveness.cpp
    page/page_view_state.h page/page_tab.h page/tab_draft_state.h page/page_tabs.h page/page_tabs.cpp
    page/viewer_recent_file.h page/page_stores.h page/page_stores.cpp
    page/page_project_cover.h
    page/page_lifecycle.h page/page_lifecycle.cpp
    page/page_hooks.h page/page_hooks.cpp page/page_services.h
    page/page_cloud_opening.h page/page_cloud_opening.cpp
    page/korvane_project_tree_controller.h page/korvane_project_tree_controller.cpp
    page/file_dialog_service.h page/file_dialog_service.cpp
    page/display_package_cache.h page/display_package_cache.cpp
    page/viewer_message_bar.h page/viewer_message_bar.cpp
    page/page_empty_view.h page/page_empty_view.cpp
    page/korvane_viewer_page.h page/korvane_viewer_page.cpp)
list(APPEND shell_libs korvane_editing korvane_model korvane_platform)
