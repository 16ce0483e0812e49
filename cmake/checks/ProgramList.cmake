# `PROGRAM --list` names every scenario the sources define (NATIVE_SKRIM_SCENARIO) and nothing
# else, on every platform the program is built for: a scenario file the link left out, or one
# compiled on some platforms only, shows here.
# Inputs: PROGRAM, EMULATOR (a list: the command and its arguments, or empty), SCENARIOS (the
# folder of the scenario files).
include(${CMAKE_CURRENT_LIST_DIR}/../../harness/cmake/ListedTests.cmake)
harness_listed_tests(listed listing "${PROGRAM}" "${EMULATOR}")

set(defined "")
file(GLOB scenario_files "${SCENARIOS}/*.cpp")
foreach(file IN LISTS scenario_files)
    file(STRINGS "${file}" definitions REGEX "^NATIVE_SKRIM_SCENARIO\\([A-Za-z0-9_]+\\) {$")
    foreach(definition IN LISTS definitions)
        string(REGEX REPLACE "^NATIVE_SKRIM_SCENARIO\\(([A-Za-z0-9_]+)\\).*" "\\1" name
               "${definition}")
        list(APPEND defined ${name})
    endforeach()
endforeach()

list(SORT listed)
list(SORT defined)
if(NOT listed STREQUAL defined)
    set(not_listed ${defined})
    set(not_defined ${listed})
    if(listed AND defined)
        list(REMOVE_ITEM not_listed ${listed})
        list(REMOVE_ITEM not_defined ${defined})
    endif()
    message(FATAL_ERROR "${PROGRAM} --list differs from the scenarios of ${SCENARIOS}:\n"
                        "  defined, not listed: ${not_listed}\n"
                        "  listed, defined nowhere there: ${not_defined}\n"
                        "it printed:\n${listing}")
endif()
list(LENGTH listed count)
message(STATUS "${PROGRAM} --list names the ${count} scenarios of ${SCENARIOS}")
