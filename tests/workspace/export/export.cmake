# Exports: file names as tables and properties over many inputs, the renderer's sizes, crops
# and PDF sheets (read back with poppler's tools).
korvane_add_test(NAME workspace_export_tests
    SOURCES export/export_file_names_test.cpp export/export_fixture.h export/export_fixture.cpp
            export/export_service_test.cpp export/project_export_test.cpp
            export/export_flows_test.cpp export/export_gallery_test.cpp
    LIBS korvane_workspace_export korvane_test_gallery
    GUI)
target_include_directories(workspace_export_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Draws assets/brand/korvane-viewer-logo.png from the brand lockup; run by hand.
if(NOT KORVANE_SANITIZE)
    add_executable(export_logo_generator export/export_logo_generator.cpp)
    target_link_libraries(export_logo_generator PRIVATE korvane_look Qt6::Widgets)
endif()
# The project export against decoding and encoding the same photos; run by hand.
if(NOT KORVANE_SANITIZE)
    add_executable(export_benchmark export/export_benchmark.cpp)
    target_link_libraries(export_benchmark PRIVATE korvane_workspace_export korvane_benchmark_support)
endif()
# The export menu in the main window over the real page.
korvane_add_test(NAME workspace_export_window_tests
    SOURCES export/workspace_export_window_test.cpp
    LIBS korvane_workspace_export korvane_test_gallery korvane_package_fixtures
         korvane_icon_catalog_fixture Qt6::Test
    GUI)
target_include_directories(workspace_export_window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
