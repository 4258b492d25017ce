# Door symbols: the settings a door carries, its vector scene and the caption layout of
# floor-plan markers are plain values, part of the markers library.
target_sources(korvane_markers PRIVATE
    tarnel_floor_plan_door_settings.h tarnel_floor_plan_door_settings.cpp
    tarnel_floor_plan_door_scene.h door_scene_builder_p.h door_scene_builder.cpp
    door_scene_hinged.cpp door_scene_wide.cpp door_scene_furniture.cpp
    tarnel_floor_plan_door_captions.h tarnel_floor_plan_door_captions_p.h
    tarnel_floor_plan_door_captions.cpp)

# Painting them: the scene painter, the door glyphs (which take the icon catalog's artwork) and
# the caption leader are screen elements, left out of the sanitizer and fuzzing builds.
if(NOT KORVANE_SANITIZE AND NOT KORVANE_FUZZ)
    korvane_add_library(NAME door_glyphs
        SOURCES tarnel_floor_plan_door_scene_painter.h tarnel_floor_plan_door_scene_painter.cpp
                tarnel_floor_plan_door_glyph.h tarnel_floor_plan_door_glyph.cpp
                viewer_tarnel_door_glyph_painter.h viewer_tarnel_door_glyph_painter.cpp
                viewer_tarnel_door_glyph.h viewer_tarnel_door_glyph.cpp
                tarnel_floor_plan_door_caption_leader.h tarnel_floor_plan_door_caption_leader.cpp
        LIBS korvane_markers korvane_icon_catalog korvane_canvas Qt6::Svg Qt6::Widgets)
endif()
