korvane_add_test(NAME model_document_tests
    SOURCES measurement_document_test.cpp measurement_document_json_test.cpp line_values_test.cpp floor_plan_edits_test.cpp
    LIBS korvane_model)
