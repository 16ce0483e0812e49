# The manual page PAGE (gzipped roff) as groff shows it names every option and environment
# variable that PROGRAM --help lists, and the skrim the program runs; groff reads it without a
# warning.
# Inputs: PROGRAM, EMULATOR (may be empty), PAGE, GROFF.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
execute_process(COMMAND gzip -dc "${PAGE}"
                COMMAND "${GROFF}" -man -Tascii -ww -rLL=200n -rHY=0 -P-cbu
                OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE status)

set(errors "")
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    string(APPEND errors "groff failed (${status}) or warned on ${PAGE}:\n${warnings}\n")
endif()
# Entries of the help's lists start 4 to 8 spaces in: options, variables and the skrim's path.
string(REGEX MATCHALL "\n     ? ? ? ?[^ \n]+[^\n]*" entries "${help}")
set(names "")
foreach(entry IN LISTS entries)
    string(STRIP "${entry}" entry)
    string(REGEX REPLACE "  .*" "" entry "${entry}")
    string(REGEX MATCHALL "(--?[A-Za-z][A-Za-z-]*|[A-Z][A-Z0-9_]*_[A-Z0-9_]+|NO_COLOR|/[^ ]+)"
           found "${entry}")
    list(APPEND names ${found})
endforeach()
list(LENGTH names count)
if(count LESS 10)
    string(APPEND errors "found only ${count} names in the help (${names}): does it still list them?\n")
endif()
foreach(name IN LISTS names)
    string(FIND "${shown}" "${name}" at)
    if(at EQUAL -1)
        string(APPEND errors "the manual page does not show ${name}\n")
    endif()
endforeach()
if(errors)
    message("${shown}")
    message(FATAL_ERROR "${errors}")
endif()
message(STATUS "the manual page shows all ${count} names of --help")
