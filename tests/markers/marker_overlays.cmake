# Marker and note overlays over floor plans: screen elements, badges, pictures and their gallery.
if(KORVANE_SANITIZE)
    return()
endif()

korvane_add_test(NAME marker_overlays_tests GUI
    SOURCES marker_overlays_fixture.h marker_overlays_fixture.cpp marker_overlays_test.cpp
            marker_overlays_gallery_test.cpp
    LIBS korvane_marker_overlays korvane_icon_catalog_fixture korvane_test_gallery)
