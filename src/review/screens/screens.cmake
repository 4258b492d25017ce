# The review inbox and the notification settings: the inbox controller and its two dialogs.
# Above the look they are drawn in; the sanitizer build, which has no screens, leaves them out.
if(NOT KORVANE_SANITIZE)
    korvane_add_library(NAME review_screens
        SOURCES screens/viewer_inbox_timer.h screens/viewer_inbox_timer.cpp
                screens/viewer_review_inbox_controller.h screens/viewer_review_inbox_controller.cpp
                screens/viewer_review_screen_parts.h screens/viewer_review_screen_parts.cpp
                screens/viewer_notification_switch.h screens/viewer_notification_switch.cpp
                screens/viewer_review_inbox_dialog.h screens/viewer_review_inbox_dialog.cpp
                screens/viewer_notification_settings_dialog.h
                screens/viewer_notification_settings_dialog.cpp
        LIBS korvane_review korvane_look Qt6::Widgets
        AUTOMOC)
endif()
