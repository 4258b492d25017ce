# The photo area: what it shows for a fake page state, its drop target and its gallery.
korvane_add_test(NAME workspace_composition_tests
    SOURCES composition/composition_fixture.h
            composition/workspace_canvas_composition_test.cpp
            composition/workspace_photo_area_test.cpp
    LIBS korvane_workspace korvane_test_gallery
    GUI)
