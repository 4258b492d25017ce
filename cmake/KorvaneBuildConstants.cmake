# Build constants: one value each for the whole app, chosen when the build is configured.
# They land in one generated header, build_constants.h in the build tree, which the INTERFACE
# target korvane_build_constants puts on the include path.

set(KORVANE_VERSION "0.9.69" CACHE STRING "Installed version of the app (major.minor.patch)")
set(KORVANE_BUILD_NUMBER "104" CACHE STRING "Build number of the installed version")
set(KORVANE_CHANNEL "DEV" CACHE STRING "Release channel; update addresses use it lower-cased")
set(KORVANE_APP_ID "com.ostrel.korvane_viewer" CACHE STRING "Application id")
set(KORVANE_DISPLAY_NAME "Korvane Viewer DEV" CACHE STRING "Display name and window title")
# A placeholder: release builds name the real host that serves the update manifests (https).
set(KORVANE_UPDATE_HOST "updates.korvane.example" CACHE STRING
    "Host serving the update manifests over https, with an optional :port")
set(KORVANE_SOURCE_COMMIT "" CACHE STRING
    "Source commit in the build identity file (40 lower-case hex); empty reads the checkout's HEAD")

include(${CMAKE_CURRENT_LIST_DIR}/KorvaneSourceCommit.cmake)

# Fails the configure step with a clear message when a constant is not of its form.
function(korvane_check_build_constant name pattern form)
    if(NOT "${${name}}" MATCHES "${pattern}")
        message(FATAL_ERROR "${name} \"${${name}}\" must be ${form}.")
    endif()
endfunction()
korvane_check_build_constant(KORVANE_VERSION "^[0-9]+\\.[0-9]+\\.[0-9]+$" "major.minor.patch")
korvane_check_build_constant(KORVANE_BUILD_NUMBER "^[0-9]+$" "a whole number")
korvane_check_build_constant(KORVANE_CHANNEL "^[A-Za-z0-9_-]+$" "letters, digits, _ or -")
korvane_check_build_constant(KORVANE_APP_ID "^[A-Za-z0-9_.]+$" "letters, digits, _ or .")
korvane_check_build_constant(KORVANE_DISPLAY_NAME "^[^\"\\\\]+$" "non-empty, without quotes or backslashes")
korvane_check_build_constant(KORVANE_UPDATE_HOST "^[A-Za-z0-9.-]+(:[0-9]+)?$" "a host name with an optional :port")

korvane_resolve_source_commit(KORVANE_RESOLVED_SOURCE_COMMIT head_log
    "${KORVANE_SOURCE_COMMIT}" "${PROJECT_SOURCE_DIR}")
if(head_log)
    # Configure again when HEAD moves, so the identity file names the commit that was built.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
endif()
message(STATUS "Build constants: ${KORVANE_DISPLAY_NAME} ${KORVANE_VERSION}+${KORVANE_BUILD_NUMBER}, "
    "commit ${KORVANE_RESOLVED_SOURCE_COMMIT}")

set(korvane_generated_dir ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_constants.h.in
    ${korvane_generated_dir}/build_constants.h @ONLY)
add_library(korvane_build_constants INTERFACE)
target_include_directories(korvane_build_constants INTERFACE ${korvane_generated_dir})
target_link_libraries(korvane_build_constants INTERFACE Qt6::Core)
