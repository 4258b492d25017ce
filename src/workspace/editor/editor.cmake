# Editing beside the photo: the editor toolbar, the editor panel with the selection inspector,
# the right panel with the photo information and the measurement details, and the layer view
# operations with their context menu and the layer editor. Texts and formats are pure
# functions; WorkspaceEditorSurfaces builds everything from the page's state.
korvane_add_library(NAME workspace_editor
    SOURCES
        editor/viewer_enum_label.h editor/viewer_enum_label.cpp
        editor/workspace_text_formats.h editor/workspace_text_formats.cpp
        editor/line_field_values.h editor/line_field_values.cpp
        editor/editor_glyphs.h editor/editor_labels.h editor/editor_labels.cpp
        editor/editor_toolbar_model.h editor/editor_toolbar_model.cpp
        editor/editor_tool_button.h editor/editor_tool_button.cpp
        editor/editor_toolbar.h editor/editor_toolbar.cpp
        editor/layer_view_operations.h editor/layer_view_operations.cpp
        editor/layer_context_menu.h editor/layer_context_menu.cpp
        editor/layer_editor_dialog.h editor/layer_editor_dialog.cpp
        editor/layer_editor_flow.h editor/layer_editor_flow.cpp
        editor/laser_reference.h editor/laser_reference.cpp
        editor/measurement_details_panel.h editor/measurement_details_panel.cpp
        editor/photo_info_model.h editor/photo_info_model.cpp
        editor/photo_info_view.h editor/photo_info_view.cpp
        editor/inspector_fields_p.h editor/inspector_fields.cpp
        editor/inspector_element_fields.cpp
        editor/selection_inspector.h editor/selection_inspector.cpp
        editor/editor_panel.h editor/editor_panel.cpp
        editor/right_panel.h editor/right_panel.cpp
        editor/workspace_editor_surfaces.h editor/workspace_editor_surfaces.cpp
    LIBS korvane_workspace korvane_shell korvane_editing korvane_canvas korvane_look
         korvane_model korvane_base Qt6::Widgets)
