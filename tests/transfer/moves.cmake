# The photo moves of the project grid and the cloud inbox: the flow over fake page and cloud
# sides with its gallery, and through the real gateway with the program's cloud side.
korvane_add_test(NAME capture_move_flow_tests
    SOURCES moves/capture_move_flow_fakes.h moves/viewer_capture_move_flow_test.cpp
            moves/viewer_capture_move_inbox_test.cpp
            moves/capture_move_gallery_test.cpp moves/page_capture_move_page_test.cpp
            moves/viewer_cloud_move_team_access_test.cpp
    LIBS korvane_transfer_moves korvane_teams_window korvane_test_gallery korvane_package_fixtures
    GUI)
if(TARGET transfer_end_to_end_tests AND TARGET korvane_transfer_moves)
    target_sources(transfer_end_to_end_tests PRIVATE moves/capture_move_end_to_end_support.h
        moves/viewer_capture_move_flow_end_to_end_test.cpp
        moves/viewer_capture_move_interruptions_end_to_end_test.cpp)
    target_link_libraries(transfer_end_to_end_tests PRIVATE korvane_transfer_moves korvane_teams_window korvane_package_fixtures
        korvane_test_children)
    # The window the interrupted moves kill with kill -9.
    add_executable(capture_move_child moves/capture_move_flow_fakes.h moves/capture_move_child.cpp)
    target_compile_options(capture_move_child PRIVATE $<$<CONFIG:Release>:-O1>)
    target_include_directories(capture_move_child PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(capture_move_child PRIVATE korvane_transfer_moves korvane_teams_window
        korvane_cloud_test_server)
    target_compile_definitions(transfer_end_to_end_tests
        PRIVATE KORVANE_CAPTURE_MOVE_CHILD="$<TARGET_FILE:capture_move_child>")
    add_dependencies(transfer_end_to_end_tests capture_move_child)
endif()
