# How the project's tests become CTest tests: the properties every test carries, the functions
# that register a test program, and the checks of the build itself.

# Properties every CTest test of the tree carries; each registration passes them on.
set(NATIVE_SKRIM_TEST_PROPERTIES "")

# A sanitized tree's tests and every child they start write their sanitizer reports into one
# folder (log_path in the test presets' *SAN_OPTIONS), so a report from a child whose failure a
# test would not notice still fails the run: the folder is emptied before the first test and
# must still be empty after the last.
if(NATIVE_SKRIM_SANITIZE)
    set(reports ${CMAKE_BINARY_DIR}/sanitizer-reports)
    foreach(step clear check)
        add_test(NAME sanitizer_reports/${step}
                 COMMAND ${CMAKE_COMMAND} -D STEP=${step} -D DIR=${reports}
                     -P ${CMAKE_CURRENT_LIST_DIR}/checks/SanitizerReports.cmake)
    endforeach()
    set_tests_properties(sanitizer_reports/clear PROPERTIES
        FIXTURES_SETUP sanitizer_reports LABELS sanitizer_reports)
    set_tests_properties(sanitizer_reports/check PROPERTIES
        FIXTURES_CLEANUP sanitizer_reports LABELS sanitizer_reports)
    list(APPEND NATIVE_SKRIM_TEST_PROPERTIES FIXTURES_REQUIRED sanitizer_reports)
endif()

if(BUILD_TESTING)
    include(GoogleTest)
endif()

# Every program that a test labelled `threads` runs (the tests where threads meet, which the tsan
# preset runs under ThreadSanitizer): the tsan build preset builds it alone, not the rest.
add_custom_target(threads_tests)

# native_skrim_add_test_program(TARGET LABEL label [TIMEOUT seconds] [THREADS_TESTS regex]
#                               SOURCES source... [LIBRARIES library...])
#
# A GoogleTest program linked with GTest::gtest_main, LIBRARIES and the project's warnings, each
# of its tests a CTest test with LABEL, TIMEOUT (120 s unless given: a limit for a hang, not for
# speed) and the properties every test carries; gtest_discover_tests lists them when CTest reads
# the tree (PRE_TEST: the build runs no program it builds, so a cross build needs no emulator),
# through the target's CROSSCOMPILING_EMULATOR when there is one. The tests whose names match
# THREADS_TESTS carry the label `threads` too: they run the code where threads meet, which the
# tsan preset runs under ThreadSanitizer. In Release the program is compiled at -O1: most of a
# test program's build is optimising GoogleTest's macros (an integration batch: 58 s at -O3,
# 23 s at -O1), while the code under test, in the libraries it links, keeps the build type's.
function(native_skrim_add_test_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;THREADS_TESTS" "SOURCES;LIBRARIES")
    if(NOT arg_LABEL OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "native_skrim_add_test_program(${target}): give one LABEL and the "
                            "SOURCES (unexpected: '${arg_UNPARSED_ARGUMENTS}')")
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest_main
                                            native_skrim_warnings)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
    # Listing is slow under the sanitizers and through an emulator.
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ${NATIVE_SKRIM_TEST_PROPERTIES})
    if(arg_THREADS_TESTS)
        # Read after the listing's file, which names the tests in ${target}_TESTS. The labels are
        # set here: a list in gtest_discover_tests' PROPERTIES would split into more names.
        set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_threads_label.cmake)
        file(WRITE ${labels_file}
            "foreach(test IN LISTS ${target}_TESTS)\n"
            "    if(test MATCHES [==[${arg_THREADS_TESTS}]==])\n"
            "        set_tests_properties(\${test}\n"
            "            PROPERTIES LABELS [==[${arg_LABEL};threads]==])\n"
            "    endif()\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
        add_dependencies(threads_tests ${target})
    endif()
endfunction()

# native_skrim_add_umask_test(NAME MASK LABELS label... COMMAND command...)
#
# COMMAND, a program built here and its arguments, as a CTest test of its own run under umask
# MASK (through CMAKE_CROSSCOMPILING_EMULATOR when there is one, as CTest runs a target), with
# LABELS and the label `umask`. Ubuntu and Fedora give every user umask 0002: what must stay
# private has to stay so under it.
function(native_skrim_add_umask_test name mask)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LABELS;COMMAND")
    add_test(NAME ${name} COMMAND sh -c "umask ${mask} && exec \"$@\"" ${name}
                                  ${CMAKE_CROSSCOMPILING_EMULATOR} ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES
        LABELS "${arg_LABELS};umask" TIMEOUT 300 ${NATIVE_SKRIM_TEST_PROPERTIES})
endfunction()

# Each compile of the project's own sources (the unity batches, generated sources) has the
# warnings: a target that does not link native_skrim_warnings fails this test.
if(CMAKE_EXPORT_COMPILE_COMMANDS AND CMAKE_GENERATOR MATCHES "Ninja|Makefiles")
    add_test(NAME compile_warnings
             COMMAND ${CMAKE_COMMAND} -D COMPILE_COMMANDS=${CMAKE_BINARY_DIR}/compile_commands.json
                 -D SOURCE_DIR=${PROJECT_SOURCE_DIR} -D BINARY_DIR=${CMAKE_BINARY_DIR}
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/CompileWarnings.cmake)
    set_tests_properties(compile_warnings PROPERTIES LABELS unit ${NATIVE_SKRIM_TEST_PROPERTIES})
endif()

# The gate's check that each test preset runs every kind of test it declares, on presets and
# selections of its own.
find_program(NATIVE_SKRIM_PYTHON python3)
mark_as_advanced(NATIVE_SKRIM_PYTHON)
if(BUILD_TESTING AND NATIVE_SKRIM_PYTHON AND CMAKE_HOST_UNIX)
    add_test(NAME test_kinds_check
             COMMAND ${CMAKE_COMMAND} -D PYTHON=${NATIVE_SKRIM_PYTHON}
                 -D SCRIPT=${PROJECT_SOURCE_DIR}/scripts/check-test-kinds
                 -D WORK=${CMAKE_BINARY_DIR}/test-kinds-check
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/TestKindsCheck.cmake)
    set_tests_properties(test_kinds_check PROPERTIES
        LABELS unit TIMEOUT 60 ${NATIVE_SKRIM_TEST_PROPERTIES})
endif()

# A portable tree's objects and programs name no Linux-only function (nm -u).
if(NATIVE_SKRIM_PORTABLE AND CMAKE_HOST_UNIX)
    add_test(NAME portability_symbols
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-portability symbols ${CMAKE_BINARY_DIR})
    set_tests_properties(portability_symbols PROPERTIES
        LABELS portability TIMEOUT 120 ${NATIVE_SKRIM_TEST_PROPERTIES})
endif()

# A tree whose programs run through an emulator builds without running them (a cross build runs
# where there may be none): no step of the build names it.
if(CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_GENERATOR STREQUAL "Ninja")
    add_test(NAME build_runs_no_program
             COMMAND ${CMAKE_COMMAND} -D NINJA=${CMAKE_MAKE_PROGRAM} -D BUILD_DIR=${CMAKE_BINARY_DIR}
                 "-D" "EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -D COMPILER=${CMAKE_CXX_COMPILER}
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/BuildRunsNoProgram.cmake)
    set_tests_properties(build_runs_no_program PROPERTIES
        LABELS portability TIMEOUT 60 ${NATIVE_SKRIM_TEST_PROPERTIES})
endif()

# A Windows tree built on another system: each program needs only the DLLs Windows ships, its C++
# runtime linked in (objdump -p).
if(WIN32 AND CMAKE_HOST_UNIX)
    add_test(NAME windows_imports
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-windows-imports ${CMAKE_BINARY_DIR})
    set_tests_properties(windows_imports PROPERTIES
        ENVIRONMENT OBJDUMP=${CMAKE_OBJDUMP} LABELS portability TIMEOUT 120
        ${NATIVE_SKRIM_TEST_PROPERTIES})
endif()
