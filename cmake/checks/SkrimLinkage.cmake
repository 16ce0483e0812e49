# The reference skrim is linked as NATIVE_SKRIM_STATIC_SKRIM says: with it, no C++ runtime among
# the shared libraries it needs; without it, as the system links any program, on the shared C
# library, so that a distribution's package takes that library's fixes.
# Inputs: READELF, PROGRAM, STATIC (ON or OFF).
execute_process(COMMAND "${READELF}" --dynamic "${PROGRAM}" OUTPUT_VARIABLE dynamic
                ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} --dynamic ${PROGRAM} failed (${status}):\n${errors}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
set(needed "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" library "${entry}")
    list(APPEND needed "${library}")
endforeach()

if(STATIC)
    foreach(library IN LISTS needed)
        if(library MATCHES "^lib(stdc\\+\\+|c\\+\\+)\\.so")
            message(FATAL_ERROR "${PROGRAM} is to be linked statically "
                                "(NATIVE_SKRIM_STATIC_SKRIM=ON) but needs ${library}")
        endif()
    endforeach()
    message(STATUS "${PROGRAM} carries its C++ runtime (shared libraries: '${needed}')")
else()
    list(FILTER needed INCLUDE REGEX "^libc\\.so")
    if(needed STREQUAL "")
        message(FATAL_ERROR "${PROGRAM} does not link the shared C library, though "
                            "NATIVE_SKRIM_STATIC_SKRIM is OFF: something links it statically "
                            "again\n${dynamic}")
    endif()
    message(STATUS "${PROGRAM} is linked on the shared libraries")
endif()
