# Package file: format, zip container, reader, photo sources, revision writer, photo metadata.
korvane_part_sources(
    package_format.h package_format.cpp
    zip_container.h zip_container.cpp
    viewer_package_exception.h
    exif_block.h exif_block.cpp
    photo_metadata.h photo_metadata.cpp
    source_image_size.h source_image_size.cpp
    viewer_source_store.h viewer_source_store.cpp
    background_work_p.h
    package_manifest_p.h package_manifest.cpp
    package_archive_p.h package_archive.cpp
    package_file_pass_p.h package_file_pass.cpp
    package_manifest_writer.h package_manifest_writer.cpp
    package_zip_writer.h package_zip_writer.cpp
    package_floor_levels.h package_floor_levels.cpp
    viewer_project_package.h viewer_project_package.cpp
    korvane_viewer_package_reader.h korvane_viewer_package_reader.cpp
    viewer_cloud_revision_artifact.h viewer_cloud_revision_artifact.cpp
    viewer_edited_package_service.h viewer_edited_package_service.cpp
    viewer_photo_edit_service.h viewer_photo_edit_service.cpp
)
