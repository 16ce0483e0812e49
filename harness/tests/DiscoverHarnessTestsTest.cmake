# Test of DiscoverHarnessTests.cmake against the demo program: one add_test per test the demo
# lists, each running the demo through the emulator's words (each word one argument, a word with
# a space included), the labels, and a listing that fails.
# Inputs: PROGRAM (the demo), EMULATOR (the demo's own, or empty), SCRIPT, WORK (scratch folder).

# In the order the demo lists them: by name.
set(demo_tests adds_numbers fails_with_output joins_words needs_network sleeps_a_while
    throws_foreign_exception)
set(errors "")

# The generated file, read with add_test and set_tests_properties recording their arguments.
function(add_test name)
    set_property(GLOBAL APPEND PROPERTY recorded_names "${name}")
    set_property(GLOBAL PROPERTY "command ${name}" "${ARGN}")
endfunction()
function(set_tests_properties name properties key value)
    set_property(GLOBAL PROPERTY "${key} ${name}" "${value}")
endfunction()

# Runs the discovery with `emulator` and checks what it writes.
function(check_discovery case emulator)
    set(output "${WORK}/${case}.cmake")
    file(REMOVE "${output}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -D PROGRAM=${PROGRAM} "-D" "EMULATOR=${emulator}"
            -D TEST_PREFIX=demo/ -D LABELS=unit,e2e -D SLOW_TESTS_REGEX=^sleeps_
            -D OUTPUT=${output} -P ${SCRIPT}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        string(APPEND errors "${case}: the discovery failed (${status}):\n${out}\n")
        set(errors "${errors}" PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY recorded_names "")
    unset(harness_discovered_tests)
    include("${output}")
    get_property(names GLOBAL PROPERTY recorded_names)
    set(expected_names "")
    foreach(test IN LISTS demo_tests)
        list(APPEND expected_names "demo/${test}")
    endforeach()
    if(NOT names STREQUAL expected_names OR NOT harness_discovered_tests STREQUAL expected_names)
        string(APPEND errors "${case}: tests '${names}', listed as '${harness_discovered_tests}', "
                             "not '${expected_names}'\n")
    endif()
    foreach(test IN LISTS demo_tests)
        get_property(command GLOBAL PROPERTY "command demo/${test}")
        set(expected_command ${emulator} "${PROGRAM}" --exact "${test}")
        if(NOT command STREQUAL expected_command)
            string(APPEND errors "${case}: demo/${test} runs '${command}', not '${expected_command}'\n")
        endif()
        get_property(labels GLOBAL PROPERTY "LABELS demo/${test}")
        set(expected_labels unit e2e)
        if(test STREQUAL "sleeps_a_while")
            list(APPEND expected_labels slow)
        endif()
        if(NOT labels STREQUAL expected_labels)
            string(APPEND errors "${case}: demo/${test} has labels '${labels}', not '${expected_labels}'\n")
        endif()
    endforeach()
    set(errors "${errors}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${WORK}")
check_discovery(own_emulator "${EMULATOR}")
# An emulator of several words: the listing and every test run through all of them.
set(words ${CMAKE_COMMAND} -E env "HARNESS_DEMO_NOTE=two words" ${EMULATOR})
check_discovery(emulator_of_words "${words}")

# An emulator that cannot run the program: the build step fails and writes nothing.
set(output "${WORK}/failing_emulator.cmake")
file(REMOVE "${output}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=${PROGRAM} "-D" "EMULATOR=${CMAKE_COMMAND};-E;false"
        -D TEST_PREFIX=demo/ -D LABELS=unit -D OUTPUT=${output} -P ${SCRIPT}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
# CMake wraps the message's lines.
if(status EQUAL 0 OR EXISTS "${output}" OR NOT out MATCHES "--list[ \n]+failed")
    string(APPEND errors "failing_emulator: status ${status}, output written: ${output}, said:\n${out}\n")
endif()

if(errors)
    message(FATAL_ERROR "${errors}")
endif()
message(STATUS "the discovery of a harness program, with and without an emulator, is right")
