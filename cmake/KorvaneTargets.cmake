include(${CMAKE_CURRENT_LIST_DIR}/KorvaneLinker.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KorvaneWarnings.cmake)

# Helpers shared by every folder's CMakeLists.

# Call in a test folder before its tests that need widgets and run in the release build only:
# the sanitizer build skips the rest of such a folder. It makes every library, but builds only
# those its test programs link.
macro(korvane_ui_folder)
    if(KORVANE_SANITIZE)
        return()
    endif()
endmacro()

# Call at the top of a test folder whose widget tests (GUI) run under the sanitizers instead of
# in the release build: the page, its tabs, cards and dialogs, where a callback that frees its
# own widget or the data it was handed shows. GUI tests of other folders stay in the release build.
macro(korvane_sanitized_widget_tests)
    set(KORVANE_SANITIZED_WIDGET_TESTS ON)
endmacro()

# Libraries compile their sources in unity batches too: most of a file's build time goes to
# parsing the Qt and JSON headers it shares with its neighbours. File-local helpers therefore
# carry names of their own (or sit in a namespace named after their file) rather than
# generic ones like `fail` that another file of the library also defines.
option(KORVANE_UNITY_LIBRARIES "Compile each library's sources in batches" ON)
include(${CMAKE_CURRENT_LIST_DIR}/KorvaneUnitySeparate.cmake)
function(korvane_unity_library target)
    if(NOT KORVANE_UNITY_LIBRARIES)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
    # Marked for every source of this folder, as parts may add theirs to the target later.
    foreach(relative IN LISTS KORVANE_UNITY_SEPARATE_SOURCES)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/${relative}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

# korvane_add_library(NAME <name> SOURCES ... [LIBS ...] [AUTOMOC])
# Builds the static library korvane_<NAME>, which must stand in KORVANE_LIBRARIES (the order
# of the libraries, src/CMakeLists.txt); AUTOMOC only where a class uses Q_OBJECT.
function(korvane_add_library)
    cmake_parse_arguments(ARG "AUTOMOC" "NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_NAME IN_LIST KORVANE_LIBRARIES)
        message(FATAL_ERROR "korvane_${ARG_NAME} is not in the order of the libraries "
            "(KORVANE_LIBRARIES in src/CMakeLists.txt): list it above every library that uses it")
    endif()
    set(target korvane_${ARG_NAME})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    target_compile_options(${target} PRIVATE ${KORVANE_WARNING_OPTIONS})
    korvane_unity_library(${target})
    if(ARG_AUTOMOC)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
endfunction()

# korvane_system_sources(<list> WINDOWS <files>... ELSEWHERE <files>...)
# Appends both forms of a library's system-specific sources to the list <list>: this system's
# form is compiled, the other one only listed (HEADER_FILE_ONLY), so that every file of src/
# belongs to one library and the include check (tests/layers) reads it.
function(korvane_system_sources list)
    cmake_parse_arguments(ARG "" "" "WINDOWS;ELSEWHERE" ${ARGN})
    if(WIN32)
        set_source_files_properties(${ARG_ELSEWHERE} PROPERTIES HEADER_FILE_ONLY ON)
    else()
        set_source_files_properties(${ARG_WINDOWS} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    set(${list} ${${list}} ${ARG_WINDOWS} ${ARG_ELSEWHERE} PARENT_SCOPE)
endfunction()

# Each test program compiles its sources as one unity file or a few: they share the Qt and
# GoogleTest headers, whose parsing otherwise dominates the build. A test file whose helpers
# share a name with another file's in the same program keeps its code in a namespace of its own.
option(KORVANE_UNITY_TESTS "Compile each test program's sources together" ON)

# CI compiles and runs each test once: the sanitizer build writes the names of its test programs
# to korvane-test-programs.txt, and a main build given that file leaves those programs out.
set(KORVANE_TESTS_RUN_ELSEWHERE "" CACHE FILEPATH
    "A file naming test programs another build runs; this build leaves them out")
if(KORVANE_TESTS_RUN_ELSEWHERE)
    file(STRINGS ${KORVANE_TESTS_RUN_ELSEWHERE} KORVANE_TESTS_ELSEWHERE)
endif()

# Compiles a test program's sources together; for the programs declared with add_executable
# too (the end-to-end ones, which ctest runs as one test each).
function(korvane_unity_test_program target)
    if(KORVANE_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
        # A fixture in an anonymous namespace of a source the unity file includes is fine here
        # (GCC's warning; clang, which the sanitizer build uses, has none such).
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# korvane_add_test(NAME <name> SOURCES ... [LIBS ...] [GUI] [PAINT] [NO_QT] [AUTOMOC])
# GUI tests get a QApplication (and are left out of the sanitizer build unless their folder
# calls korvane_sanitized_widget_tests), PAINT tests a QGuiApplication for pixmaps (kept in it),
# others a QCoreApplication; NO_QT tests use gtest's own main.
# Discovery runs at test time so that building never starts the test binaries.
function(korvane_add_test)
    cmake_parse_arguments(ARG "GUI;PAINT;NO_QT;AUTOMOC" "NAME" "SOURCES;LIBS" ${ARGN})
    if(ARG_GUI AND KORVANE_SANITIZE AND NOT KORVANE_SANITIZED_WIDGET_TESTS)
        return() # this folder's widget tests run in the release build only
    endif()
    set(elsewhere FALSE)
    if(ARG_NAME IN_LIST KORVANE_TESTS_ELSEWHERE)
        # Neither built with `all` nor run here, but declared whole, so that a developer can
        # still build it here by name.
        set(elsewhere TRUE)
        add_executable(${ARG_NAME} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    else()
        add_executable(${ARG_NAME} ${ARG_SOURCES})
        set_property(GLOBAL APPEND PROPERTY KORVANE_TEST_PROGRAMS ${ARG_NAME})
    endif()
    korvane_unity_test_program(${ARG_NAME})
    if(KORVANE_WARNINGS_AS_ERRORS)
        target_compile_options(${ARG_NAME} PRIVATE -Werror)
    endif()
    # The test programs' own code needs no speed (the libraries they check keep theirs), and
    # -O1 compiles GoogleTest's macros in far less time than -O3: CI builds every test twice.
    # Under the sanitizers -O0: instrumenting optimised test code costs about half again.
    if(KORVANE_SANITIZE)
        target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:Release>:-O0>)
    else()
        target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:Release>:-O1>)
    endif()
    if(ARG_NO_QT)
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} korvane_zip_fixtures GTest::gtest GTest::gtest_main)
    elseif(ARG_GUI)
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} korvane_test_support korvane_test_main_gui)
    elseif(ARG_PAINT)
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} korvane_test_support korvane_test_main_paint)
    else()
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} korvane_test_support korvane_test_main_core)
    endif()
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(ARG_AUTOMOC)
        set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON)
    endif()
    if(elsewhere)
        return()
    endif()
    if(KORVANE_SANITIZE)
        # An instrumented program takes a third of a second to start, longer than most of its
        # tests, so under the sanitizers a program's tests run in one process, one ctest entry:
        # a fault, a leak or a failure of any of them fails it, and its output names the test.
        add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
        set_tests_properties(${ARG_NAME} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
    else()
        gtest_discover_tests(${ARG_NAME}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# The sanitizer build exists to run the tests, so there `all` holds only the test programs
# (and, through them, what they link or start): benchmarks and generators are left out.
# A program a test starts must be a dependency of that test (add_dependencies).
function(korvane_build_only_test_programs)
    get_property(tests GLOBAL PROPERTY KORVANE_TEST_PROGRAMS)
    list(JOIN tests "\n" names)
    file(WRITE ${PROJECT_BINARY_DIR}/korvane-test-programs.txt "${names}\n")
    korvane_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        # Libraries too: those only the release build's tests or programs link are not built here.
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$"
                AND NOT target IN_LIST tests)
            set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        endif()
    endforeach()
endfunction()

# Every target made in `folder` and in the folders added below it.
function(korvane_targets_below folder out)
    set(found "")
    set(folders ${folder})
    while(folders)
        list(POP_FRONT folders next)
        get_directory_property(subfolders DIRECTORY ${next} SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_directory_property(targets DIRECTORY ${next} BUILDSYSTEM_TARGETS)
        list(APPEND found ${targets})
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
