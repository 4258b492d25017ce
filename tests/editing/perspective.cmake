korvane_add_test(NAME editing_perspective_tests
    SOURCES
        perspective/perspective_fixtures.h perspective/perspective_fixtures.cpp
        perspective/homography_test.cpp
        perspective/photo_decoder_test.cpp
        perspective/bicubic_sampler_test.cpp
        perspective/photo_warp_test.cpp
        perspective/edge_lines_test.cpp
        perspective/vanishing_geometry_test.cpp
        perspective/perspective_analysis_test.cpp
        perspective/ultra_wide_hint_test.cpp
        perspective/edge_guide_fit_test.cpp
        perspective/photo_edge_guide_detector_test.cpp
        perspective/viewer_perspective_geometry_test.cpp
        perspective/photo_perspective_service_test.cpp
        perspective/photo_perspective_auto_detector_test.cpp
    LIBS korvane_editing ZLIB::ZLIB)

# Run by hand: times the warp and the detection on a 12-megapixel photo next to decoding it.
add_executable(editing_perspective_benchmark
    perspective/perspective_benchmark.cpp perspective/perspective_fixtures.h perspective/perspective_fixtures.cpp)
target_include_directories(editing_perspective_benchmark PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(editing_perspective_benchmark
    PRIVATE korvane_editing korvane_benchmark_support ZLIB::ZLIB)
