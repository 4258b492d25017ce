# The live icon catalog's tests: controller and cache.
if(KORVANE_SANITIZE)
    return()
endif()

add_library(korvane_icon_catalog_fixture STATIC icon_catalog_fixture.h icon_catalog_fixture.cpp)
target_link_libraries(korvane_icon_catalog_fixture PUBLIC korvane_markers Qt6::Core)
target_include_directories(korvane_icon_catalog_fixture PUBLIC ${PROJECT_SOURCE_DIR}/src)

korvane_add_test(NAME icon_catalog_tests
    SOURCES tarnel_icon_catalog_controller_test.cpp tarnel_http_icon_catalog_transport_test.cpp
    LIBS korvane_icon_catalog korvane_icon_catalog_fixture korvane_tls_test_server)
