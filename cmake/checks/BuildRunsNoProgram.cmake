# A tree whose programs run only through an emulator (a cross build) builds without running any
# of them: no command of the build names the emulator. Such a build runs where the emulator is
# not, and its steps would fail there.
# Inputs: NINJA, BUILD_DIR, EMULATOR (a list: the command and its arguments), COMPILER.
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t commands OUTPUT_VARIABLE commands
                ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ninja -t commands failed (${status}):\n${errors}")
endif()
list(GET EMULATOR 0 emulator)
string(REPLACE ";" "," commands "${commands}")
string(REPLACE "\n" ";" commands "${commands}")
set(running "")
foreach(command IN LISTS commands)
    # A compile or a link runs the compiler alone, though it may carry the emulator's path in a
    # definition for a test to use.
    string(FIND "${command}" "${COMPILER} " compiles)
    string(FIND "${command}" "${emulator}" at)
    if(compiles EQUAL -1 AND NOT at EQUAL -1)
        string(APPEND running "  ${command}\n")
    endif()
endforeach()
if(running)
    message(FATAL_ERROR "these build steps run a program of the build through ${emulator}; list "
                        "tests when CTest runs, keep what they write in the tree:\n${running}")
endif()
message(STATUS "no build step runs ${emulator}")
