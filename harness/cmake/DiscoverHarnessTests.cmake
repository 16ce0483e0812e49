# Run when CTest reads the tree and a harness test program is newer than its list: writes one
# add_test per test it lists, and the list of their names as harness_discovered_tests.
# Inputs: PROGRAM, EMULATOR (a list: the command and its arguments, or empty), TEST_PREFIX,
# LABELS (comma-separated), SLOW_TESTS_REGEX, OUTPUT.
include(${CMAKE_CURRENT_LIST_DIR}/ListedTests.cmake)
harness_listed_tests(listed listing "${PROGRAM}" "${EMULATOR}")

string(REPLACE "," ";" labels "${LABELS}")
set(script "# Generated from `${PROGRAM} --list`; written again when the program is newer.\n")
set(emulator_words "")
foreach(word IN LISTS EMULATOR)
    string(APPEND emulator_words " [==[${word}]==]")
endforeach()
set(names "")
foreach(name IN LISTS listed)
    set(test_labels ${labels})
    if(SLOW_TESTS_REGEX AND name MATCHES "${SLOW_TESTS_REGEX}")
        list(APPEND test_labels slow)
    endif()
    string(APPEND script
        "add_test([==[${TEST_PREFIX}${name}]==]${emulator_words} [==[${PROGRAM}]==] --exact [==[${name}]==])\n"
        "set_tests_properties([==[${TEST_PREFIX}${name}]==] PROPERTIES LABELS \"${test_labels}\")\n")
    string(APPEND names " [==[${TEST_PREFIX}${name}]==]")
endforeach()
if(NOT listed)
    message(FATAL_ERROR "${PROGRAM} --list named no test:\n${listing}")
endif()
string(APPEND script "set(harness_discovered_tests${names})\n")

# Written whole under another name first: another CTest reading the tree at the same time sees
# the old list or the new one, never a part; the new time stamp marks the list as current.
string(RANDOM LENGTH 8 suffix)
file(WRITE "${OUTPUT}.${suffix}" "${script}")
file(RENAME "${OUTPUT}.${suffix}" "${OUTPUT}")
