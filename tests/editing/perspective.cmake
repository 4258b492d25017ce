korvane_add_test(NAME editing_perspective_tests
    SOURCES
        perspective/perspective_fixtures.h perspective/perspective_fixtures.cpp
        perspective/homography_test.cpp
        perspective/photo_warp_test.cpp
    LIBS korvane_editing ZLIB::ZLIB
    GUI)
