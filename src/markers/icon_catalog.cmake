# The live icon catalog and the host that keeps it current around the app's screens. Both are
# screen elements (the catalog's pictures paint through the canvas, the host publishes the
# catalog to the widgets below it), so the sanitizer and fuzzing builds leave them out.
# Room names to room icons and the check of the sibling program's room SVG texts are plain
# rules, kept with the markers' other rules.
target_sources(korvane_markers PRIVATE viewer_room_icon_names.h viewer_room_icon_names.cpp)

if(KORVANE_SANITIZE OR KORVANE_FUZZ)
    return()
endif()

# A placeholder: release builds name the real host that serves the icon catalog (https).
set(KORVANE_ICON_CATALOG_HOST "icons.korvane.example" CACHE STRING
    "Host serving the icon catalog over https, with an optional :port")
korvane_check_build_constant(KORVANE_ICON_CATALOG_HOST "^[A-Za-z0-9.-]+(:[0-9]+)?$"
    "a host name with an optional :port")

# Controller, cache files, transports, decoded pictures and the scope that publishes them.
korvane_add_library(NAME icon_catalog AUTOMOC
    SOURCES tarnel_icon_catalog_transport.h
            tarnel_http_icon_catalog_transport.h tarnel_http_icon_catalog_transport.cpp
            tarnel_icon_catalog_cache.h tarnel_icon_catalog_cache.cpp
            tarnel_icon_catalog_controller.h tarnel_icon_catalog_controller.cpp
            tarnel_icon_catalog_scope.h tarnel_icon_catalog_scope.cpp
            tarnel_icon_vector_picture.h tarnel_icon_vector_picture.cpp
            tarnel_icon_catalog_pictures.h tarnel_icon_catalog_pictures.cpp
    LIBS korvane_markers korvane_canvas korvane_platform korvane_base
         Qt6::Widgets Qt6::Svg Qt6::Network Qt6::Concurrent)
target_compile_definitions(korvane_icon_catalog
    PRIVATE KORVANE_ICON_CATALOG_HOST="${KORVANE_ICON_CATALOG_HOST}")

# The host around the app's screens, the icon elements and the room icons.
korvane_add_library(NAME icon_catalog_host
    SOURCES viewer_icon_catalog_host.h viewer_icon_catalog_host.cpp
    LIBS korvane_icon_catalog korvane_base Qt6::Widgets)

# The icon elements every screen draws its icons with: the catalog's artwork, else the font glyph.
korvane_add_library(NAME icon_widgets AUTOMOC
    SOURCES tarnel_catalog_artwork_widget.h tarnel_catalog_artwork_widget.cpp
            tarnel_icon.h tarnel_icon.cpp
            tarnel_catalog_icon.h tarnel_catalog_icon.cpp
            tarnel_expansion_icon.h tarnel_expansion_icon.cpp
    LIBS korvane_icon_catalog korvane_look korvane_canvas korvane_base Qt6::Widgets)

# Room icons: the sibling program's installed ones, the room icon element with the app's own
# assets, and the room marker badge.
qt_add_resources(room_icons_resource_sources room_icons.qrc)
korvane_add_library(NAME room_icons AUTOMOC
    SOURCES viewer_room_icon_catalog.h viewer_room_icon_catalog.cpp
            viewer_room_icon.h viewer_room_icon.cpp
            tarnel_room_marker_badge.h tarnel_room_marker_badge.cpp
            ${room_icons_resource_sources}
    LIBS korvane_icon_widgets korvane_icon_catalog korvane_markers korvane_look korvane_platform
         korvane_base Qt6::Widgets Qt6::Concurrent)
