korvane_add_test(NAME model_records_tests
    SOURCES record_test_helpers.h
            korvane_project_test.cpp korvane_folder_test.cpp korvane_space_test.cpp
            tarnel_icon_svg_test.cpp viewer_tarnel_door_plan_test.cpp tarnel_room_anchor_test.cpp tarnel_text_notes_test.cpp
            korvane_tarnel_floor_plan_test.cpp korvane_structure_snapshot_test.cpp
            photo_perspective_correction_test.cpp korvane_capture_location_test.cpp
            korvane_floor_plan_context_test.cpp korvane_capture_test.cpp
    LIBS korvane_model)
