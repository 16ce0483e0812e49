# The skrim the scenario tests run, SKRIM, is there: a packager's tree is bound to an installed
# skrim, and without it every scenario would only fail to start it.
# Inputs: SKRIM, VARIABLE (the cache variable that named it).
if(NOT EXISTS "${SKRIM}" OR IS_DIRECTORY "${SKRIM}")
    if(VARIABLE STREQUAL "SKRIM_EXE")
        set(remedy "install skrim there, or configure with -DSKRIM_EXE=<path of a skrim> to bind "
                   "the program to another, or with -DNATIVE_SKRIM_TEST_SKRIM=<path of a skrim> to "
                   "run these tests against another without changing the program")
    else()
        set(remedy "build or install it there, or configure with ${VARIABLE}=<path of a skrim> "
                   "(the package preset's is the release tree's: build the release preset first)")
    endif()
    string(JOIN "" remedy ${remedy})
    message(FATAL_ERROR "the scenario tests run the skrim at ${SKRIM} (${VARIABLE}), and there is "
                        "none: ${remedy}. The scenario tests do not run without it.")
endif()
message(STATUS "the scenario tests run the skrim at ${SKRIM}")
