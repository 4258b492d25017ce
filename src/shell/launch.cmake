# Start-up pieces: the launch request from the command line and the build identity file.
list(APPEND shell_sources
    viewer_launch_request.h viewer_launch_request.cpp
    viewer_build_identity_store.h viewer_build_identity_store.cpp)
list(APPEND shell_libs korvane_platform korvane_build_constants)
