# Registers each test of a harness test program as a CTest test of its own, the way
# gtest_discover_tests does for GoogleTest in its PRE_TEST mode: when CTest reads the tree and the
# program is newer than its list (or has none yet), its `--list` output becomes a file of
# add_test calls that CTest reads. The build never runs the program, so a cross build needs no
# way to run what it builds; the tests are listed where they run.
#
#   harness_discover_tests(TARGET [LABELS label...] [SLOW_TESTS_REGEX regex]
#                          [PROPERTIES name value...])
#
# Each test is named TARGET/NAME and runs `TARGET --exact NAME`, through the target's
# CROSSCOMPILING_EMULATOR when it has one (each word of it an argument of its own, as CMake runs
# it); the listing runs the same way. Each test carries LABELS, the label `slow` too when its name
# matches SLOW_TESTS_REGEX, and PROPERTIES (single values: a list there would split into more
# names and values).
function(harness_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SLOW_TESTS_REGEX" "LABELS;PROPERTIES")
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_discovered_tests.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    list(JOIN arg_LABELS "," labels)
    # A list stays one argument of the command: it is not expanded there.
    set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")

    # The properties every test takes, applied to the names the listing found.
    set(properties "")
    foreach(word IN LISTS arg_PROPERTIES)
        string(APPEND properties " [==[${word}]==]")
    endforeach()
    set(apply_properties "")
    if(properties)
        set(apply_properties "        set_tests_properties(\${harness_discovered_tests} PROPERTIES${properties})\n")
    endif()
    # The listing's command, run when CTest reads the tree; run again as the test that stands for
    # the program's tests when it fails, so that its error shows where the tests would.
    set(listing "[==[${CMAKE_COMMAND}]==] -D [==[PROGRAM=$<TARGET_FILE:${target}>]==]"
        " -D [==[EMULATOR=${emulator}]==] -D [==[TEST_PREFIX=${target}/]==]"
        " -D [==[LABELS=${labels}]==] -D [==[SLOW_TESTS_REGEX=${arg_SLOW_TESTS_REGEX}]==]"
        " -D [==[OUTPUT=${tests_file}]==]"
        " -P [==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DiscoverHarnessTests.cmake]==]")
    string(JOIN "" listing ${listing})
    set(stand_in_labels "")
    if(arg_LABELS)
        set(stand_in_labels "    set_tests_properties(\${stand_in} PROPERTIES LABELS [==[${arg_LABELS}]==])\n")
    endif()
    # Until the program is built, CTest shows one test that says so instead of none.
    string(CONCAT include_script
        "set(program [==[$<TARGET_FILE:${target}>]==])\n"
        "set(tests_file [==[${tests_file}]==])\n"
        "set(stand_in \"\")\n"
        "if(NOT EXISTS \"\${program}\")\n"
        "    set(stand_in ${target}_NOT_BUILT)\n"
        "    add_test(\${stand_in} \${stand_in})\n"
        "else()\n"
        "    if(\"\${program}\" IS_NEWER_THAN \"\${tests_file}\")\n"
        "        execute_process(COMMAND ${listing}\n"
        "                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)\n"
        "        if(NOT status EQUAL 0)\n"
        "            set(stand_in ${target}_NOT_LISTED)\n"
        "            add_test(\${stand_in} ${listing})\n"
        "        endif()\n"
        "    endif()\n"
        "    if(NOT stand_in)\n"
        "        include(\"\${tests_file}\")\n"
        "${apply_properties}"
        "    endif()\n"
        "endif()\n"
        "if(stand_in)\n"
        "${stand_in_labels}"
        "endif()\n")
    file(GENERATE OUTPUT ${include_file} CONTENT "${include_script}")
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
