# The tabs a settled photo move leaves behind and the work in progress that keeps them: over the
# page, below the move flow, so a library of its own.
korvane_ui_folder()
korvane_add_library(NAME sync_tabs
    SOURCES capture_move_tabs.h capture_move_tabs.cpp
    LIBS korvane_shell korvane_editing Qt6::Widgets)
