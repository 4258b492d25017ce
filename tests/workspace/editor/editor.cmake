# Editing beside the photo: texts and formats, the toolbar, the inspector, the photo
# information and measurement details, the layer view operations, menu and editor, the
# surfaces the page builds, and the gallery.
korvane_add_test(NAME workspace_editor_tests
    SOURCES editor/editor_fixture.h editor/inspector_fixture.h editor/editor_texts_test.cpp
            editor/editor_toolbar_model_test.cpp editor/layer_view_operations_test.cpp
            editor/selection_inspector_test.cpp editor/photo_info_model_test.cpp
            editor/measurement_details_test.cpp editor/layer_editor_test.cpp
            editor/editor_surfaces_test.cpp editor/editor_gallery_test.cpp
    LIBS korvane_workspace_editor korvane_test_gallery
    GUI)
target_include_directories(workspace_editor_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/editor)
