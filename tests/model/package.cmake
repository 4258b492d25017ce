korvane_add_test(NAME model_package_tests
    SOURCES package_format_test.cpp zip_container_test.cpp photo_metadata_test.cpp viewer_source_store_test.cpp
    LIBS korvane_model)
