# The source revision a build reports in its build identity file: 40 lower-case hexadecimal
# digits, given as KORVANE_SOURCE_COMMIT or, when that is empty, read from the checkout's HEAD.
# Included by KorvaneBuildConstants.cmake; also runs as a script, which the tests use:
#   cmake -DKORVANE_SOURCE_COMMIT=<value> -P cmake/KorvaneSourceCommit.cmake

# Fails the configure step unless value is 40 lower-case hexadecimal digits.
# (CMake's regular expressions have no {n} counts, hence the separate length check.)
function(korvane_check_source_commit value)
    string(LENGTH "${value}" length)
    if(NOT length EQUAL 40 OR NOT value MATCHES "^[0-9a-f]+$")
        message(FATAL_ERROR
            "The source commit \"${value}\" must be 40 lower-case hexadecimal digits. "
            "Configure inside a git checkout or pass -DKORVANE_SOURCE_COMMIT=<full commit hash>.")
    endif()
endfunction()

# Sets out_var to the checked source commit: `given` when not empty, else `git rev-parse HEAD`
# of source_dir. out_head_log_var gets the file that changes whenever HEAD moves (empty when
# the value was given), so the caller can configure again after a commit.
function(korvane_resolve_source_commit out_var out_head_log_var given source_dir)
    set(head_log "")
    if(given STREQUAL "")
        find_package(Git QUIET)
        if(NOT GIT_FOUND)
            message(FATAL_ERROR "git was not found to read the source commit; "
                "pass -DKORVANE_SOURCE_COMMIT=<full commit hash>.")
        endif()
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse HEAD
            WORKING_DIRECTORY "${source_dir}"
            RESULT_VARIABLE result OUTPUT_VARIABLE given ERROR_VARIABLE error
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "`git rev-parse HEAD` failed in ${source_dir}: ${error}\n"
                "Configure inside a git checkout or pass -DKORVANE_SOURCE_COMMIT=<full commit hash>.")
        endif()
        # HEAD's reflog is appended on every commit, checkout and reset.
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-path logs/HEAD
            WORKING_DIRECTORY "${source_dir}"
            RESULT_VARIABLE result OUTPUT_VARIABLE log_path ERROR_QUIET
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(result EQUAL 0 AND EXISTS "${log_path}")
            set(head_log "${log_path}")
        endif()
    endif()
    korvane_check_source_commit("${given}")
    set(${out_var} "${given}" PARENT_SCOPE)
    set(${out_head_log_var} "${head_log}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    korvane_check_source_commit("${KORVANE_SOURCE_COMMIT}")
    message(STATUS "Source commit ${KORVANE_SOURCE_COMMIT} is valid")
endif()
