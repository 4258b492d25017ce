# Exports: file names as tables and properties over many inputs.
korvane_add_test(NAME workspace_export_tests
    SOURCES export/export_file_names_test.cpp
    LIBS korvane_workspace_export
    GUI)
