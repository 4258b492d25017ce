# Project, capture and sibling records: project tree, the icon SVG whitelist, door plans, room
# anchors, text notes, structure snapshot and sibling floor plans.
korvane_part_sources(
    record_json_p.h record_json.cpp
    korvane_floor_level.h korvane_floor_level.cpp
    korvane_project.h korvane_project.cpp
    korvane_folder.h korvane_folder.cpp
    korvane_space.h korvane_space.cpp
    tarnel_icon_svg.h tarnel_icon_svg.cpp
    viewer_tarnel_door_plan.h viewer_tarnel_door_plan.cpp
    tarnel_room_anchor.h tarnel_room_anchor.cpp
    tarnel_text_notes.h tarnel_text_notes.cpp
    korvane_tarnel_floor_plan.h korvane_tarnel_floor_plan.cpp
    korvane_structure_snapshot.h korvane_structure_snapshot.cpp
    photo_perspective_correction.h photo_perspective_correction.cpp
    korvane_capture_location.h korvane_capture_location.cpp
    korvane_floor_plan_context.h korvane_floor_plan_context.cpp
    korvane_capture.h korvane_capture.cpp
)
