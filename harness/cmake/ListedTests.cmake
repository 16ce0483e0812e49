# harness_listed_tests(NAMES_VAR LISTING_VAR PROGRAM EMULATOR), for scripts run with -P: runs
# `EMULATOR... PROGRAM --list` (EMULATOR a list: the command and its arguments, or empty) and
# sets NAMES_VAR to the names of the tests it lists (its lines "NAME: test"), in its order, and
# LISTING_VAR to what it printed. A listing that fails stops the script, saying why.
function(harness_listed_tests names_var listing_var program emulator)
    execute_process(COMMAND ${emulator} ${program} --list
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${emulator} ${program} --list failed (${status}):\n${errors}")
    endif()
    set(names "")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ ]+): test$")
            list(APPEND names ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(${names_var} "${names}" PARENT_SCOPE)
    set(${listing_var} "${listing}" PARENT_SCOPE)
endfunction()
