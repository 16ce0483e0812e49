# Registers each test of a harness test program as a CTest test of its own, the way
# gtest_discover_tests does for GoogleTest: after every build of the program, its `--list` output
# becomes a file of add_test calls that CTest reads.
#
#   harness_discover_tests(TARGET [LABELS label...] [SLOW_TESTS_REGEX regex])
#
# Each test is named TARGET/NAME and runs `TARGET --exact NAME`; it carries LABELS, and the label
# `slow` too when its name matches SLOW_TESTS_REGEX.
function(harness_discover_tests target)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SLOW_TESTS_REGEX" "LABELS")
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_discovered_tests.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    list(JOIN arg_LABELS "," labels)

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -D PROGRAM=$<TARGET_FILE:${target}>
            -D TEST_PREFIX=${target}/
            -D LABELS=${labels}
            -D SLOW_TESTS_REGEX=${arg_SLOW_TESTS_REGEX}
            -D OUTPUT=${tests_file}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DiscoverHarnessTests.cmake
        BYPRODUCTS ${tests_file}
        COMMENT "Listing the tests of ${target} for CTest"
        VERBATIM)

    # Until the program is built, CTest shows one test that says so instead of none.
    file(WRITE ${include_file}
        "if(EXISTS \"${tests_file}\")\n"
        "    include(\"${tests_file}\")\n"
        "else()\n"
        "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})

    # The discovered tests are exactly the program's list, each running its own test.
    add_test(NAME ${target}_discovery
             COMMAND ${CMAKE_COMMAND}
                 -D PROGRAM=$<TARGET_FILE:${target}>
                 -D TEST_PREFIX=${target}/
                 -D CTEST_COMMAND=${CMAKE_CTEST_COMMAND}
                 -D BUILD_DIR=${CMAKE_BINARY_DIR}
                 -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckDiscoveredTests.cmake)
    set_tests_properties(${target}_discovery PROPERTIES LABELS unit)
endfunction()
