korvane_ui_folder()
# The structure edits' cloud over a scripted service and tab, and the pending photo moves of the
# page.
find_package(Qt6 REQUIRED COMPONENTS Test)
korvane_add_test(NAME transfer_structure_tests
    SOURCES structure_cloud_fakes.h viewer_structure_cloud_test.cpp
            viewer_page_pending_moves_test.cpp
    LIBS korvane_transfer_structure korvane_package_fixtures Qt6::Test
    GUI)

# A structure edit published through the real gateway; one ctest entry, one cluster.
if(TARGET korvane_cloud_test_server)
    add_executable(structure_cloud_end_to_end_tests transfer_machine.h structure_cloud_fakes.h
        viewer_structure_cloud_end_to_end_test.cpp)
    target_compile_options(structure_cloud_end_to_end_tests PRIVATE $<$<CONFIG:Release>:-O1>)
    target_include_directories(structure_cloud_end_to_end_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(structure_cloud_end_to_end_tests PRIVATE
        korvane_transfer_structure korvane_cloud_test_server korvane_test_main_core
        korvane_package_fixtures)
    add_test(NAME structure_cloud_end_to_end_tests COMMAND structure_cloud_end_to_end_tests)
    set_tests_properties(structure_cloud_end_to_end_tests PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endif()
