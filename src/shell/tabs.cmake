# Open tabs and the one road by which files enter them: the first capture of a project and
# what the page makes of a path.
list(APPEND shell_sources
    tabs/initial_project_capture.h tabs/initial_project_capture.cpp
    tabs/viewer_open_paths.h tabs/viewer_open_paths.cpp
    tabs/standalone_photo.h tabs/standalone_photo.cpp
    tabs/close_tab_question.h tabs/close_tab_question.cpp
    tabs/viewer_workspace_tabs.h tabs/viewer_workspace_tabs.cpp
    tabs/strip_tab.h tabs/strip_tab.cpp
    tabs/page_steps_p.h tabs/page_sessions.h tabs/page_sessions.cpp
    tabs/page_file_opener.h tabs/page_file_opener.cpp
    tabs/page_drops.h tabs/page_drops.cpp
    tabs/page_tabs_view.h tabs/page_tabs_view.cpp
    tabs/page_open_tabs.h tabs/page_open_tabs.cpp)
list(APPEND shell_libs korvane_model korvane_name_order korvane_teams)
