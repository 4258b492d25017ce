# The warnings the project's own sources build with. CI turns them into errors
# (KORVANE_WARNINGS_AS_ERRORS, scripts/test.sh) in the GCC and the clang tree alike, so that a
# warning one compiler gives fails the run instead of piling up unread; a developer's or a
# user's build on another compiler version only warns.
option(KORVANE_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own sources" OFF)
set(KORVANE_WARNING_OPTIONS -Wall -Wextra)
if(KORVANE_WARNINGS_AS_ERRORS)
    list(APPEND KORVANE_WARNING_OPTIONS -Werror)
endif()
