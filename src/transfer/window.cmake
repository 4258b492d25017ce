# The package transfer's place in the program: the start-up gives the cloud service it makes
# its revision download and publish. Above the shell, so it is a library of its own.
korvane_ui_folder()
korvane_add_library(NAME transfer_window
    SOURCES viewer_cloud_transfers_window.h viewer_cloud_transfers_window.cpp
    LIBS korvane_transfer korvane_shell)
