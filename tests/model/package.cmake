korvane_add_test(NAME model_package_tests
    SOURCES package_format_test.cpp zip_container_test.cpp photo_metadata_test.cpp viewer_source_store_test.cpp
            korvane_viewer_package_reader_test.cpp viewer_edited_package_service_test.cpp
            viewer_photo_edit_service_test.cpp source_image_size_test.cpp
    LIBS korvane_model korvane_package_fixtures)

# A benchmark, not a test: build and run it by hand.
add_executable(model_package_benchmark benchmarks/package_reader_benchmark.cpp)
target_link_libraries(model_package_benchmark
    PRIVATE korvane_model korvane_package_fixtures korvane_benchmark_support Qt6::Concurrent)
