# Cloud previews: the contact-sheet codec of a revision's package, its image steps (cover crop,
# quality ladder, JPEG checks), the project covers made with them and the projected card
# preview of a revision without its archived captures. JPEG work goes through
# libjpeg-turbo, other photos through Qt's image readers.
find_package(JPEG REQUIRED)
list(APPEND cloud_sources
    previews/preview_jpeg.h previews/preview_jpeg.cpp
    previews/preview_photo_decoding.h previews/preview_photo_decoding.cpp
    previews/preview_area_resize.h previews/preview_area_resize.cpp
    previews/preview_canvas.h previews/preview_canvas.cpp
    previews/preview_archive_checks.h previews/preview_archive_checks.cpp
    previews/viewer_cloud_preview_codec.h previews/viewer_cloud_preview_codec.cpp
    previews/viewer_project_covers.h previews/viewer_project_covers.cpp
    previews/viewer_cloud_projected_preview.h previews/viewer_cloud_projected_preview.cpp)
list(APPEND cloud_preview_libs Qt6::Gui JPEG::JPEG)
