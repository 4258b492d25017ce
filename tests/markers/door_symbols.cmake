korvane_add_test(NAME door_symbols_tests
    SOURCES tarnel_floor_plan_door_settings_test.cpp tarnel_floor_plan_door_scene_test.cpp
            tarnel_floor_plan_door_captions_test.cpp
    LIBS korvane_markers)

# Painting door symbols and captions, with the gallery of every door.
if(NOT KORVANE_SANITIZE)
    korvane_add_test(NAME door_glyphs_tests GUI
        SOURCES tarnel_floor_plan_door_scene_painter_test.cpp viewer_tarnel_door_glyph_test.cpp
                door_symbols_gallery_test.cpp
        LIBS korvane_door_glyphs korvane_icon_catalog_fixture korvane_test_gallery)
endif()

# Run by hand; prints the time of a large layout against smaller ones.
if(NOT KORVANE_SANITIZE)
    add_executable(door_captions_benchmark door_captions_benchmark.cpp)
    target_link_libraries(door_captions_benchmark PRIVATE korvane_markers)
endif()
