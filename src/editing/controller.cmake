# The editing session: edit controller, tools, selection, drafts, history and layers.
korvane_part_sources(
    edit_change.h selected_line_update.h
    sketch_element_id.h sketch_element_id.cpp
    edit_controller.h edit_controller_p.h edit_controller.cpp edit_controller_elements.cpp
    edit_controller_layers.cpp edit_controller_history.cpp
)
