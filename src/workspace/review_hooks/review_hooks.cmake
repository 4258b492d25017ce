# The page's review hooks: which review the shown capture has (the binding), where it is
# stored and when it is switched on, what of it the canvas and exports draw, the owner's
# registration of a revision's pins, opening the photo of a notification, and the page's review
# inbox with its notification settings.
korvane_add_library(NAME workspace_review
    SOURCES
        review_hooks/review_binding_rules.h review_hooks/review_binding_rules.cpp
        review_hooks/review_visibility.h review_hooks/review_visibility.cpp
        review_hooks/review_activation.h review_hooks/review_activation.cpp
        review_hooks/owner_review_context.h review_hooks/owner_review_context.cpp
        review_hooks/review_notification_opening.h review_hooks/review_notification_opening.cpp
        review_hooks/hooked_review_controller.h review_hooks/hooked_review_controller.cpp
        review_hooks/workspace_review_hooks.h review_hooks/workspace_review_hooks.cpp
        review_hooks/viewer_page_review_hooks.h review_hooks/viewer_page_review_hooks.cpp
    LIBS korvane_workspace korvane_review korvane_review_screens korvane_platform
         korvane_editing korvane_base Qt6::Widgets)
