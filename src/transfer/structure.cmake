# The structure edits of the open cloud project over the cloud service: the page's library, as
# its refresh cycle keeps it, answers whether the project may change now, and edits are
# published through the package transfer.
# Above the workspace's structure edits, so a library of its own.
korvane_ui_folder()
korvane_add_library(NAME transfer_structure
    SOURCES viewer_cloud_library_view.h viewer_cloud_library_view.cpp
            viewer_structure_cloud.h viewer_structure_cloud.cpp
            viewer_structure_cloud_window.h viewer_structure_cloud_window.cpp
            viewer_page_pending_moves.h viewer_page_pending_moves.cpp
    LIBS korvane_transfer korvane_workspace_structure_window korvane_workspace_structure
         korvane_workspace korvane_shell korvane_cloud
    AUTOMOC)
