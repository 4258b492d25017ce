korvane_ui_folder()
# The structure edits' cloud over a scripted service and tab, and the pending photo moves of the
# page.
find_package(Qt6 REQUIRED COMPONENTS Test)
korvane_add_test(NAME transfer_structure_tests
    SOURCES structure_cloud_fakes.h viewer_structure_cloud_test.cpp
            viewer_page_pending_moves_test.cpp
    LIBS korvane_transfer_structure korvane_package_fixtures Qt6::Test
    GUI)
