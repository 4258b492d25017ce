# The review screens: the inbox controller with its dialogs, and the review controller of the
# shown photo with its panel and comment dialogs. Above the workspace, whose review seam the
# controller fills; the sanitizer build, which has no screens, leaves them out.
if(NOT KORVANE_SANITIZE)
    korvane_add_library(NAME review_screens
        SOURCES screens/viewer_inbox_timer.h screens/viewer_inbox_timer.cpp
                screens/viewer_review_inbox_controller.h screens/viewer_review_inbox_controller.cpp
                screens/viewer_review_screen_parts.h screens/viewer_review_screen_parts.cpp
                screens/review_glyphs.h
                screens/viewer_notification_switch.h screens/viewer_notification_switch.cpp
                screens/viewer_review_inbox_dialog.h screens/viewer_review_inbox_dialog.cpp
                screens/viewer_notification_settings_dialog.h
                screens/viewer_notification_settings_dialog.cpp
                screens/viewer_review_controller.h screens/viewer_review_controller.cpp
                screens/viewer_review_controller_writes.cpp
                screens/viewer_review_style_controls.h screens/viewer_review_style_controls.cpp
                screens/viewer_review_dialogs.h screens/viewer_review_dialogs.cpp
                screens/viewer_review_panel.h screens/viewer_review_panel.cpp
        LIBS korvane_workspace korvane_review korvane_look Qt6::Widgets
        AUTOMOC)
endif()
