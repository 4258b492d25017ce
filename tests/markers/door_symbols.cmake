korvane_add_test(NAME door_symbols_tests
    SOURCES tarnel_floor_plan_door_spec_test.cpp tarnel_floor_plan_door_scene_test.cpp
            tarnel_floor_plan_door_captions_test.cpp
    LIBS korvane_markers)
