# Floor-plan marker geometry (extents, caption anchors) is plain, part of the markers library.
target_sources(korvane_markers PRIVATE
    viewer_tarnel_marker_geometry.h viewer_tarnel_marker_geometry.cpp)

if(KORVANE_SANITIZE OR KORVANE_FUZZ)
    return()
endif()

# The door, measure, stairs and room markers and the text notes over floor plans: badges, screen
# elements for the photo view, mini map and thumbnails, and recorded pictures for exports. The
# stairs artwork is an app asset.
qt_add_resources(marker_overlays_resource_sources marker_overlays.qrc)
korvane_add_library(NAME marker_overlays
    SOURCES tarnel_marker_badge_paint.h tarnel_marker_badge_paint.cpp
            tarnel_marker_artwork.h tarnel_marker_artwork.cpp
            tarnel_floor_plan_marker_badge.h tarnel_floor_plan_marker_badge.cpp
            viewer_tarnel_door_overlays.h viewer_tarnel_door_overlays.cpp
            tarnel_text_note_layout.h tarnel_text_note_layout.cpp
            tarnel_text_note_dialog.h tarnel_text_note_dialog.cpp
            viewer_tarnel_room_overlays.h viewer_tarnel_room_overlays.cpp
            tarnel_overlay_vector_pictures.h tarnel_overlay_vector_pictures.cpp
            viewer_tarnel_door_overlay_picture.h viewer_tarnel_door_overlay_picture.cpp
            tarnel_room_overlay_picture.h tarnel_room_overlay_picture.cpp
            ${marker_overlays_resource_sources}
    LIBS korvane_door_glyphs korvane_icon_catalog korvane_canvas korvane_look korvane_markers
         korvane_base Qt6::Svg Qt6::Widgets)
