# The owner's cloud library: records and their readers, the load issues, the assembly of a
# library, and the two decoders of the backend's catalog and link health.
list(APPEND cloud_sources
    library/cloud_row_reading_p.h library/cloud_row_reading.cpp
    library/viewer_cloud_preview_metadata.h library/viewer_cloud_preview_metadata.cpp
    library/viewer_cloud_backup.h library/viewer_cloud_backup.cpp
    library/viewer_cloud_project_head.h library/viewer_cloud_project_head.cpp
    library/viewer_cloud_archive_item.h library/viewer_cloud_archive_item.cpp
    library/viewer_cloud_card_image.h library/viewer_cloud_card_image.cpp
    library/viewer_cloud_project.h library/viewer_cloud_project.cpp
    library/viewer_cloud_load_issue.h library/viewer_cloud_load_issue.cpp
    library/viewer_cloud_library.h library/viewer_cloud_library.cpp
    korvane_sync_catalog.h korvane_sync_catalog.cpp
    korvane_structure_health.h korvane_structure_health.cpp)
