# Tests of the preview codec, its image steps and the project covers; their photos and
# packages are small and made in the tests.
list(APPEND cloud_preview_tests
    previews/preview_test_images.h previews/preview_test_images.cpp
    previews/preview_canvas_test.cpp previews/viewer_cloud_preview_codec_test.cpp
    previews/viewer_project_covers_test.cpp previews/viewer_cloud_projected_preview_test.cpp
    previews/preview_photo_decoding_test.cpp)
list(APPEND cloud_preview_test_libs korvane_package_fixtures)

# A benchmark, not a test: build and run it by hand.
add_executable(cloud_preview_benchmark previews/preview_benchmark.cpp)
target_link_libraries(cloud_preview_benchmark PRIVATE korvane_cloud korvane_package_fixtures)
