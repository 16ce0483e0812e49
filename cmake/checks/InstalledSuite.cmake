# The installed native_skrim, PROGRAM, bound to the installed skrim, SKRIM:
# - CHECK=suite_passes: it passes each test it lists;
# - CHECK=runs_installed_skrim: with SKRIM swapped for a script that fails, its first test fails,
#   so it runs that skrim and not the build tree's (SKRIM is put back afterwards).
# Inputs: PROGRAM, SKRIM, CHECK.
execute_process(COMMAND "${PROGRAM}" --list OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REGEX MATCHALL "[^\n]+: test\n" listed "${listing}")
list(LENGTH listed count)
if(NOT status EQUAL 0 OR count EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --list failed (${status}) or named no test:\n${listing}")
endif()

if(CHECK STREQUAL "suite_passes")
    execute_process(COMMAND "${PROGRAM}" OUTPUT_VARIABLE out ERROR_VARIABLE out
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT out MATCHES "\ntest result: ok\\. ${count} passed;")
        message("${out}")
        message(FATAL_ERROR "the installed native_skrim did not pass each of its ${count} tests "
                            "(exit status ${status})")
    endif()
    string(REGEX MATCH "test result: [^\n]*" summary "${out}")
    message(STATUS "${summary}")
elseif(CHECK STREQUAL "runs_installed_skrim")
    list(GET listed 0 first)
    string(REGEX REPLACE ": test\n$" "" first "${first}")
    file(RENAME "${SKRIM}" "${SKRIM}.aside")
    file(WRITE "${SKRIM}" "#!/bin/sh\nexit 3\n")
    file(CHMOD "${SKRIM}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND "${PROGRAM}" --exact "${first}" OUTPUT_VARIABLE out
                    ERROR_VARIABLE out RESULT_VARIABLE status)
    file(REMOVE "${SKRIM}")
    file(RENAME "${SKRIM}.aside" "${SKRIM}")
    if(NOT out MATCHES "\ntest ${first} \\.\\.\\. FAILED\n")
        message("${out}")
        message(FATAL_ERROR "with ${SKRIM} failing, ${first} of the installed native_skrim did "
                            "not fail (exit status ${status}): it does not run the installed skrim")
    endif()
    message(STATUS "the installed native_skrim runs ${SKRIM}")
else()
    message(FATAL_ERROR "CHECK must be suite_passes or runs_installed_skrim, got '${CHECK}'")
endif()
