# Exports of the open project: safe file names, the one renderer of annotated photos with its
# PNG, JPG and PDF forms, the project export with its reports, and the export menu and dialogs.
korvane_add_library(NAME workspace_export
    SOURCES
        export/viewer_export_file_names.h export/viewer_export_file_names.cpp
        export/viewer_export_name_allocator.h export/viewer_export_name_allocator.cpp
    LIBS korvane_model korvane_base Qt6::Gui)
