# Photos and floor plans imported into the open cloud project, over a fake page, a fake cloud
# gateway and scripted dialogs; the dialogs themselves, drawn into the gallery.
korvane_add_test(NAME workspace_imports_tests
    SOURCES
        imports/import_fakes.h imports/import_fixture.h
        imports/cloud_photo_import_test.cpp imports/cloud_floor_plan_import_test.cpp
        imports/import_names_test.cpp imports/import_dialogs_test.cpp
    LIBS korvane_workspace_imports korvane_test_gallery
    GUI)
target_include_directories(workspace_imports_tests
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/imports ${PROJECT_SOURCE_DIR}/tests)
