# The extra certificate authority a viewer build may trust for its cloud backend: it stands for
# a throw-away development authority (scripts/cloud-dev.sh), so only the development channel may
# carry one. Included by src/cloud; also runs as a script, which the tests use:
#   cmake -DKORVANE_CHANNEL=<channel> -DKORVANE_CLOUD_CA_FILE=<file> -P cmake/KorvaneCloudCaFile.cmake

# Fails the configure step when a build of another channel than DEV names a CA file.
function(korvane_check_cloud_ca_file channel ca_file)
    string(TOUPPER "${channel}" upper_channel)
    if(NOT ca_file STREQUAL "" AND NOT upper_channel STREQUAL "DEV")
        message(FATAL_ERROR
            "KORVANE_CLOUD_CA_FILE is for development builds only: the ${channel} channel "
            "trusts the system's certificate authorities alone.")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    korvane_check_cloud_ca_file("${KORVANE_CHANNEL}" "${KORVANE_CLOUD_CA_FILE}")
    message(STATUS "The cloud CA file setting is allowed")
endif()
