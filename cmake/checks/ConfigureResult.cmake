# Configures SOURCE_DIR afresh in WORK with ARGS and checks the outcome: with FAILS_NAMING (a
# list) the configure fails and its output names each text; with BINDS it succeeds and the suite
# is bound to that skrim.
# Inputs: SOURCE_DIR, WORK, GENERATOR, COMPILER, ARGS, FAILS_NAMING, BINDS.
file(REMOVE_RECURSE "${WORK}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK}" -G "${GENERATOR}"
        "-DCMAKE_CXX_COMPILER=${COMPILER}" ${ARGS}
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
set(errors "")
if(FAILS_NAMING)
    if(status EQUAL 0)
        string(APPEND errors "configuring with ${ARGS} did not fail\n")
    endif()
    foreach(text IN LISTS FAILS_NAMING)
        string(FIND "${out}" "${text}" at)
        if(at EQUAL -1)
            string(APPEND errors "the configure output does not name ${text}\n")
        endif()
    endforeach()
else()
    set(source "${WORK}/native_skrim/native_skrim_skrim_executable.cpp")
    if(NOT status EQUAL 0)
        string(APPEND errors "configuring with ${ARGS} failed (${status})\n")
    elseif(NOT EXISTS "${source}")
        string(APPEND errors "configuring wrote no ${source}\n")
    else()
        file(READ "${source}" text)
        string(FIND "${text}" "return \"${BINDS}\";" at)
        if(at EQUAL -1)
            string(APPEND errors "the suite is not bound to ${BINDS}:\n${text}\n")
        endif()
    endif()
endif()
if(errors)
    message("${out}")
    message(FATAL_ERROR "${errors}")
endif()
message(STATUS "configuring with ${ARGS}: as expected")
