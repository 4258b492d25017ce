# The user settings: the record with its choices and labels, the floating floor plan's
# preferences, and the store of the settings file.
list(APPEND shell_sources
    settings/viewer_settings_enums.h settings/viewer_settings_enums.cpp
    settings/viewer_floor_plan_preferences.h settings/viewer_floor_plan_preferences.cpp
    settings/viewer_settings.h settings/viewer_settings.cpp
    settings/viewer_settings_store.h settings/viewer_settings_store.cpp)
list(APPEND shell_libs korvane_platform Qt6::Concurrent)
