# The user settings: the record with its choices and labels, the floating floor plan's
# preferences, the store of the settings file, and the order the capture sort gives.
list(APPEND shell_sources
    settings/viewer_settings_enums.h settings/viewer_settings_enums.cpp
    settings/viewer_floor_plan_preferences.h settings/viewer_floor_plan_preferences.cpp
    settings/viewer_settings.h settings/viewer_settings.cpp
    settings/viewer_settings_store.h settings/viewer_settings_store.cpp
    settings/viewer_capture_order.h settings/viewer_capture_order.cpp)
list(APPEND shell_libs korvane_platform korvane_name_order Qt6::Concurrent)
