korvane_add_test(NAME room_icon_name_tests
    SOURCES viewer_room_icon_names_test.cpp
    LIBS korvane_markers)

# An installed icon catalog, for these tests and the workspace's (which the sanitizer build runs).
add_library(korvane_icon_catalog_fixture STATIC icon_catalog_fixture.h icon_catalog_fixture.cpp)
target_link_libraries(korvane_icon_catalog_fixture PUBLIC korvane_markers Qt6::Core)
target_include_directories(korvane_icon_catalog_fixture
    PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)

# The live icon catalog's tests: controller, cache, transport, pictures and host.
if(KORVANE_SANITIZE)
    return()
endif()

korvane_add_test(NAME icon_catalog_tests
    SOURCES tarnel_icon_catalog_controller_test.cpp tarnel_http_icon_catalog_transport_test.cpp
            tarnel_icon_catalog_pictures_test.cpp viewer_icon_catalog_host_test.cpp
    LIBS korvane_icon_catalog_host korvane_icon_catalog korvane_icon_catalog_fixture
         korvane_tls_test_server
    GUI)

# The icon elements and their gallery.
korvane_add_test(NAME icon_widget_tests
    SOURCES installed_icon_catalog.h tarnel_icon_widgets_test.cpp
    LIBS korvane_icon_widgets korvane_icon_catalog korvane_icon_catalog_fixture korvane_test_gallery
    GUI AUTOMOC)
korvane_add_test(NAME room_icon_tests
    SOURCES installed_icon_catalog.h viewer_room_icons_test.cpp
    LIBS korvane_room_icons korvane_icon_widgets korvane_icon_catalog korvane_icon_catalog_fixture
         korvane_test_gallery
    GUI)
