# The app's own dialogs: the update offer with its download and hand-over, the About dialog with
# its diagnostics, and the settings dialog with its collapsible sections and the winter preview
# button; `useViewerDialogs` gives the page the settings and About dialogs.
list(APPEND shell_sources
    dialogs/dialog_glyphs.h dialogs/dialog_parts.h dialogs/dialog_parts.cpp
    dialogs/viewer_update_dialog.h dialogs/viewer_update_dialog.cpp
    dialogs/viewer_about_dialog.h dialogs/viewer_about_dialog.cpp
    dialogs/settings_section.h dialogs/settings_section.cpp
    dialogs/winter_preview_action.h dialogs/winter_preview_action.cpp
    dialogs/viewer_settings_dialog.h dialogs/viewer_settings_dialog.cpp
    dialogs/viewer_dialogs.h dialogs/viewer_dialogs.cpp)
list(APPEND shell_libs korvane_markers)
