# The main page, its controllers, the message bar and the empty page.
korvane_add_test(NAME shell_page_tests
    SOURCES page/recording_page_hooks.h page/page_status_test.cpp page/page_liveness_test.cpp
            page/page_tabs_test.cpp page/display_package_cache_test.cpp
            page/korvane_viewer_page_test.cpp page/page_gallery_test.cpp
            page/tab_draft_state_test.cpp
    LIBS korvane_shell korvane_test_gallery
    GUI)
