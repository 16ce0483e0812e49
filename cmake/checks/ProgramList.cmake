# What `PROGRAM --list` prints is, byte for byte, the list kept in the source tree: the same on
# every platform the program is built for.
# Inputs: PROGRAM, EMULATOR (a list: the command and its arguments, or empty), EXPECTED (the
# kept list), ACTUAL (where a differing list is written).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --list
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --list failed (${status}):\n${errors}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT listing STREQUAL expected)
    file(WRITE "${ACTUAL}" "${listing}")
    message(FATAL_ERROR "${PROGRAM} --list differs from ${EXPECTED}; it printed (kept in "
                        "${ACTUAL}):\n${listing}\nA test added, renamed or removed on purpose "
                        "goes into that file too: copy ${ACTUAL} over it.")
endif()
message(STATUS "${PROGRAM} --list is ${EXPECTED}")
