# The project structure editor (folders, spaces, captures, plan links) and the merge of the
# sibling program's structure: records only, low in the order of the libraries, so the transfer
# and the workspace link it.
set(structure_dir ${CMAKE_CURRENT_SOURCE_DIR}/structure)
korvane_add_library(NAME project_structure
    SOURCES
        ${structure_dir}/structure_texts.h
        ${structure_dir}/structure_rules_p.h ${structure_dir}/structure_rules.cpp
        ${structure_dir}/viewer_project_structure_draft.h
        ${structure_dir}/viewer_project_structure_editor.h
        ${structure_dir}/viewer_project_structure_editor.cpp
        ${structure_dir}/structure_folder_edits.cpp
        ${structure_dir}/structure_capture_edits.cpp
        ${structure_dir}/structure_measurement_move.cpp
        ${structure_dir}/viewer_structure_merge.h ${structure_dir}/viewer_structure_merge.cpp
    LIBS korvane_model korvane_base)
