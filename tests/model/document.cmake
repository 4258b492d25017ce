korvane_add_test(NAME model_document_tests
    SOURCES measurement_document_test.cpp measurement_document_json_test.cpp line_values_test.cpp floor_plan_edits_test.cpp
            last_seen_ids_test.cpp
    LIBS korvane_model)

# A benchmark, not a test: build and run it by hand.
add_executable(model_document_benchmark benchmarks/document_validate_benchmark.cpp)
target_link_libraries(model_document_benchmark PRIVATE korvane_model korvane_benchmark_support)
