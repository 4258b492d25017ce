# The live icon catalog and the host that keeps it current around the app's screens. Both are
# screen elements (the catalog's pictures paint through the canvas, the host publishes the
# catalog to the widgets below it), so the sanitizer and fuzzing builds leave them out.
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
    LIBS korvane_markers korvane_platform korvane_base Qt6::Widgets Qt6::Network Qt6::Concurrent)
target_compile_definitions(korvane_icon_catalog
    PRIVATE KORVANE_ICON_CATALOG_HOST="${KORVANE_ICON_CATALOG_HOST}")

korvane_add_library(NAME icon_catalog_host
    SOURCES viewer_icon_catalog_host.h viewer_icon_catalog_host.cpp
    LIBS korvane_base Qt6::Widgets)
