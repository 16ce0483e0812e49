# The gate's check that a test preset runs every kind of test it declares
# (scripts/check-test-kinds), against presets and selections made here: a kind that is there
# passes, a missing program, a missing label and a preset that declares nothing fail and are
# named, and a Windows program run through an emulator counts as itself.
# Inputs: PYTHON, SCRIPT, WORK (a scratch folder).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(bin "${WORK}/build/tree/bin")
file(WRITE "${WORK}/CMakePresets.json" [=[
{
  "version": 6,
  "configurePresets": [
    {"name": "base", "hidden": true, "binaryDir": "${sourceDir}/build/${presetName}"},
    {"name": "tree", "inherits": "base"}
  ],
  "testPresets": [
    {"name": "full", "configurePreset": "tree", "vendor": {"native_skrim/test-kinds": {
      "unit": ["unit_tests", "Check.cmake"], "e2e": ["suite"], "package": []}}},
    {"name": "silent", "configurePreset": "tree"}
  ]
}
]=])

# Writes a selection of tests, each "NAME|LABEL,LABEL|WORD WORD ..." with @bin@ for the tree's
# runtime folder, in the form `ctest --show-only=json-v1` gives.
function(write_selection file)
    set(tests "")
    foreach(test IN LISTS ARGN)
        string(REPLACE "@bin@" "${bin}" test "${test}")
        string(REPLACE "|" ";" fields "${test}")
        list(GET fields 0 name)
        list(GET fields 1 labels)
        list(GET fields 2 command)
        string(REPLACE "," "\", \"" labels "${labels}")
        string(REPLACE " " "\", \"" command "${command}")
        list(APPEND tests "{\"name\": \"${name}\", \"command\": [\"${command}\"], \"properties\": [{\"name\": \"LABELS\", \"value\": [\"${labels}\"]}]}")
    endforeach()
    list(JOIN tests ", " tests)
    file(WRITE "${WORK}/${file}" "{\"kind\": \"ctestInfo\", \"tests\": [${tests}]}")
endfunction()

# Runs the check of PRESET on SELECTION; it must exit with STATUS and its output hold each TEXT.
function(expect preset selection status)
    execute_process(COMMAND ${PYTHON} ${SCRIPT} ${preset} --source-dir ${WORK}
                            --selection ${WORK}/${selection}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    set(output "${out}${err}")
    if(NOT result EQUAL status)
        message(FATAL_ERROR "check of ${preset} on ${selection}: exit ${result}, expected "
                            "${status}; it printed:\n${output}")
    endif()
    foreach(text IN LISTS ARGN)
        string(FIND "${output}" "${text}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "check of ${preset} on ${selection} did not print '${text}'; it "
                                "printed:\n${output}")
        endif()
    endforeach()
endfunction()

set(unit "t1|unit|@bin@/unit_tests --gtest_filter=A.b")
set(check "t2|unit|/usr/bin/cmake -D PROGRAM=@bin@/suite -P /src/cmake/checks/Check.cmake")
set(suite "t3|e2e,slow|/usr/bin/sh -c umask @bin@/suite --exact x")
set(package "t4|package|/usr/bin/cmake -P /src/cmake/checks/Other.cmake")
write_selection(all.json "${unit}" "${check}" "${suite}" "${package}")
expect(full all.json 0 "every kind it declares")

# The program behind a label, not the label alone: an e2e test of another program is no suite.
write_selection(other_program.json "${unit}" "${check}" "t3|e2e|@bin@/other --exact x" "${package}")
expect(full other_program.json 1 "test preset 'full' selects no test of kind e2e (suite)")

write_selection(no_label.json "${unit}" "${check}" "${suite}")
expect(full no_label.json 1 "test preset 'full' selects no test of kind package:")

# A Windows tree runs each program through its emulator, and names it with .exe.
write_selection(emulated.json "t1|unit|/src/scripts/wine-run @bin@/unit_tests.exe"
                "${check}" "t3|e2e|/src/scripts/wine-run @bin@/suite.exe --exact x" "${package}")
expect(full emulated.json 0 "every kind it declares")

expect(silent all.json 1 "test preset 'silent' declares no kinds of test")
