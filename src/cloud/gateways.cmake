# The backend gateways of one cloud project: its published structure and live link with the
# sibling program, and its archived folders.
list(APPEND cloud_sources
    supabase_viewer_cloud_transport_structure.cpp
    viewer_structure_retarget.h viewer_structure_retarget.cpp
    viewer_structure_gateway.h viewer_structure_gateway.cpp
    viewer_folder_archive_gateway.h viewer_folder_archive_gateway.cpp)
