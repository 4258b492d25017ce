# Door symbols: the settings a door carries, its vector scene and the caption layout of
# floor-plan markers are plain values, part of the markers library.
target_sources(korvane_markers PRIVATE
    tarnel_floor_plan_door_spec.h tarnel_floor_plan_door_spec.cpp
    tarnel_floor_plan_door_scene.h door_scene_builder_p.h door_scene_builder.cpp
    door_scene_hinged.cpp door_scene_wide.cpp door_scene_furniture.cpp
    tarnel_floor_plan_door_captions.h tarnel_floor_plan_door_captions.cpp)
