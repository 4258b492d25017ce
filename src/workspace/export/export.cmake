# Exports of the open project: safe file names, the one renderer of annotated photos with its
# PNG, JPG and PDF forms, the project export with its reports, and the export menu and dialogs.
qt_add_resources(workspace_export_resource_sources export/export_assets.qrc)
korvane_add_library(NAME workspace_export
    SOURCES
        export/viewer_export_file_names.h export/viewer_export_file_names.cpp
        export/viewer_export_name_allocator.h export/viewer_export_name_allocator.cpp
        export/export_image_codec.h export/export_image_codec.cpp
        export/export_plan_markers.h
        export/export_room_icon_loader.h export/export_room_icon_loader.cpp
        export/export_composite.h export/export_composite_p.h export/export_composite.cpp
        export/export_pdf_document.h export/export_pdf_document.cpp
        export/export_photo_sheet.h export/export_photo_sheet.cpp
        export/korvane_viewer_export_service.h export/korvane_viewer_export_service.cpp
        export/viewer_project_export_types.h
        export/export_output_folder.h export/export_output_folder.cpp
        export/project_report_texts.h export/project_report_texts.cpp
        export/project_report_flow.h export/project_report_flow.cpp
        export/project_report.h export/project_report.cpp
        export/viewer_project_export_service.h export/viewer_project_export_service.cpp
        export/export_glyphs.h
        export/project_export_dialog.h export/project_export_dialog.cpp
        export/export_file_dialogs.h export/export_file_dialogs.cpp
        export/viewer_quick_export.h export/viewer_quick_export.cpp
        export/viewer_project_export_flow.h export/viewer_project_export_flow.cpp
        export/workspace_export_review_source.h export/workspace_export_review_source.cpp
        export/viewer_export_menu.h export/viewer_export_menu.cpp
        export/workspace_export_menu.h export/workspace_export_menu.cpp
        export/workspace_export_pages.h export/workspace_export_pages.cpp
        export/workspace_exports.h export/workspace_exports.cpp
        ${workspace_export_resource_sources}
    LIBS korvane_workspace korvane_workspace_printing korvane_marker_overlays korvane_room_icons korvane_icon_catalog
         korvane_canvas korvane_look korvane_model korvane_base Qt6::Widgets Qt6::Concurrent)
