# The floor-plan import: the DXF reader and renderer and the preparation of image, PDF and
# DXF files.
korvane_add_test(NAME floor_plan_import_tests PAINT
    SOURCES
        import/dxf_text.h import/dxf_fuzz_findings.h import/dxf_drawing_test.cpp
        import/dxf_rendering_test.cpp import/png_encoding_test.cpp
        import/floor_plan_import_service_test.cpp
    LIBS korvane_floor_plan_import)

# Run by hand; prints times and memory against their goals, checks nothing.
if(NOT KORVANE_SANITIZE)
    add_executable(dxf_benchmark import/dxf_benchmark.cpp)
    target_link_libraries(dxf_benchmark PRIVATE korvane_floor_plan_import korvane_benchmark_support)
endif()
