# Photos and floor plans imported into the open cloud project from the workspace: the page steps
# with their choice dialogs, over one small gateway to the cloud.
korvane_add_library(NAME workspace_imports
    SOURCES
        imports/cloud_import_gateway.h imports/cloud_import_gateway.cpp
        imports/cloud_import_page.h imports/cloud_import_dialogs.h
        imports/cloud_import_interfaces.cpp
        imports/import_names.h imports/import_names.cpp
        imports/import_files.h imports/import_files.cpp
        imports/import_choices.h imports/import_choices.cpp
        imports/import_dialogs.h imports/import_dialogs.cpp
        imports/cloud_revision_publish.h imports/cloud_revision_publish.cpp
        imports/cloud_photo_import.h imports/cloud_photo_import.cpp
        imports/cloud_floor_plan_import.h imports/cloud_floor_plan_import.cpp
        imports/workspace_imports.h imports/workspace_imports.cpp
    LIBS korvane_floor_plan_import korvane_room_icons korvane_workspace korvane_shell
         korvane_look korvane_model korvane_base Qt6::Widgets Qt6::Concurrent)
