# The owner's cloud library: records and their readers, the load issues, the assembly of a
# library, the load scope, the atomic cache writes, the library and lifecycle caches, the
# library load and the owner's actions on it, the folder archive records, and the two
# decoders of the backend's catalog and of live-link health.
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
    library/viewer_cloud_load_scope.h library/viewer_cloud_load_scope.cpp
    library/viewer_cloud_cache_writes.h library/viewer_cloud_cache_writes.cpp
    library/viewer_cloud_library_cache.h library/viewer_cloud_library_cache.cpp
    library/viewer_project_lifecycle.h library/viewer_project_lifecycle.cpp
    library/viewer_lifecycle_cache.h library/viewer_lifecycle_cache.cpp
    library/viewer_cloud_library_loader.h library/viewer_cloud_library_loader.cpp
    library/viewer_preview_reconciliation.h
    library/viewer_cloud_library_actions.h library/viewer_cloud_library_actions.cpp
    library/viewer_folder_archive.h library/viewer_folder_archive.cpp
    korvane_sync_catalog.h korvane_sync_catalog.cpp
    korvane_structure_health.h korvane_structure_health.cpp)
