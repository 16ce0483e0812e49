# Registers each test of a harness test program as a CTest test of its own, the way
# gtest_discover_tests does for GoogleTest: after every build of the program, its `--list` output
# becomes a file of add_test calls that CTest reads.
#
#   harness_discover_tests(TARGET [LABELS label...] [SLOW_TESTS_REGEX regex]
#                          [PROPERTIES name value...])
#
# Each test is named TARGET/NAME and runs `TARGET --exact NAME`, through the target's
# CROSSCOMPILING_EMULATOR when it has one (each word of it an argument of its own, as CMake runs
# it); the listing after the build runs the same way. Each test carries LABELS, the label `slow`
# too when its name matches SLOW_TESTS_REGEX, and PROPERTIES (single values: a list there would
# split into more names and values).
function(harness_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SLOW_TESTS_REGEX" "LABELS;PROPERTIES")
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_discovered_tests.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    list(JOIN arg_LABELS "," labels)
    # A list stays one argument of the command: it is not expanded there.
    set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -D PROGRAM=$<TARGET_FILE:${target}>
            -D "EMULATOR=${emulator}"
            -D TEST_PREFIX=${target}/
            -D LABELS=${labels}
            -D SLOW_TESTS_REGEX=${arg_SLOW_TESTS_REGEX}
            -D OUTPUT=${tests_file}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DiscoverHarnessTests.cmake
        BYPRODUCTS ${tests_file}
        COMMENT "Listing the tests of ${target} for CTest"
        VERBATIM)

    # The properties every test takes, applied to the names the listing found.
    set(properties "")
    foreach(word IN LISTS arg_PROPERTIES)
        string(APPEND properties " [==[${word}]==]")
    endforeach()
    set(apply_properties "")
    if(properties)
        set(apply_properties "    set_tests_properties(\${harness_discovered_tests} PROPERTIES${properties})\n")
    endif()
    # Until the program is built, CTest shows one test that says so instead of none.
    file(WRITE ${include_file}
        "if(EXISTS \"${tests_file}\")\n"
        "    include(\"${tests_file}\")\n"
        "${apply_properties}"
        "else()\n"
        "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})

    # The discovered tests are exactly the program's list, each running its own test.
    add_test(NAME ${target}_discovery
             COMMAND ${CMAKE_COMMAND}
                 -D PROGRAM=$<TARGET_FILE:${target}>
                 -D "EMULATOR=${emulator}"
                 -D TEST_PREFIX=${target}/
                 -D CTEST_COMMAND=${CMAKE_CTEST_COMMAND}
                 -D BUILD_DIR=${CMAKE_BINARY_DIR}
                 -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckDiscoveredTests.cmake)
    set_tests_properties(${target}_discovery PROPERTIES LABELS unit ${arg_PROPERTIES})
endfunction()
