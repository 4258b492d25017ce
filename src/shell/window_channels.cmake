# The app's ends of the host window's channels: dropped files, presentation and the title.
list(APPEND shell_sources
    window_channels/host_channel_names_p.h
    window_channels/windows_drop_receiver.h window_channels/windows_drop_receiver.cpp
    window_channels/windows_presentation_controller.h
    window_channels/windows_presentation_controller.cpp
    window_channels/page_host_window_channels.h window_channels/page_host_window_channels.cpp)
list(APPEND shell_libs korvane_platform korvane_build_constants)
