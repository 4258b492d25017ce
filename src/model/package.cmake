# Package file: format, zip container, reader, photo sources, revision writer, photo metadata.
korvane_part_sources(
    package_format.h package_format.cpp
    zip_container.h zip_container.cpp
    viewer_package_exception.h
    exif_block.h exif_block.cpp
    photo_metadata.h photo_metadata.cpp
    viewer_source_store.h viewer_source_store.cpp
)
