# The review hooks: the binding table, what is shown and hidden, activation, the owner's
# registration under a fake clock and the opening of notifications over a fake page.
korvane_add_test(NAME workspace_review_tests
    SOURCES review_hooks/review_fixture.h review_hooks/review_binding_rules_test.cpp
            review_hooks/review_visibility_test.cpp review_hooks/review_activation_test.cpp
            review_hooks/review_notification_test.cpp
    LIBS korvane_workspace_review
    GUI)
