# The app start-up and root: the start-up steps, the window's wrappers around the main page,
# the cloud service's lifetime, the app lifecycle and view focus handed to the page, the update
# prompt host and controller.
list(APPEND shell_sources
    viewer_update.h viewer_update_controller.h viewer_update_controller.cpp
    viewer_update_prompt_host.h viewer_update_prompt_host.cpp
    viewer_app_lifecycle.h viewer_app_lifecycle.cpp
    viewer_view_id.h viewer_view_id.cpp
    viewer_lifecycle_observer.h viewer_foreground_state.h viewer_foreground_state.cpp
    viewer_cloud_lifetime.h viewer_cloud_lifetime.cpp
    viewer_locale.h viewer_locale.cpp
    viewer_page_inputs.h korvane_viewer_app.h korvane_viewer_app.cpp
    viewer_startup.h viewer_startup.cpp)
list(APPEND shell_libs
    korvane_cloud korvane_seasonal_host korvane_icon_catalog_host korvane_bridge
    korvane_build_constants)
