# The review hooks: the binding table, what is shown and hidden, activation, the owner's
# registration under a fake clock, the opening of notifications over a fake page, and the
# page's review inbox over a fake team service, and the review panel of a package from disk on
# the local store; the editing and review panels at two window sizes, with their gallery.
korvane_add_test(NAME workspace_review_tests
    SOURCES review_hooks/review_fixture.h review_hooks/review_binding_rules_test.cpp
            review_hooks/review_visibility_test.cpp review_hooks/review_activation_test.cpp
            review_hooks/review_notification_test.cpp
            review_hooks/viewer_page_review_hooks_test.cpp
            review_hooks/review_panel_page.h review_hooks/review_panel_page_test.cpp
            review_hooks/side_panels_gallery_test.cpp
    LIBS korvane_workspace_review korvane_workspace_editing_window korvane_review_local
         korvane_package_fixtures korvane_test_gallery
    GUI)
