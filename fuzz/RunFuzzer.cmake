# Fuzzes a scratch copy of a target's seeds for SECONDS; fails when an input broke one of the
# target's properties, and then says where the input and the whole log are kept.
# Inputs: FUZZER, SEEDS (the seed folder), WORK (scratch folder, emptied first), SECONDS.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB seeds "${SEEDS}/*")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
execute_process(
    COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -print_final_stats=1
        "-artifact_prefix=${WORK}/artifacts/" "${WORK}/corpus"
    OUTPUT_FILE "${WORK}/log" ERROR_FILE "${WORK}/log"
    RESULT_VARIABLE status)
file(READ "${WORK}/log" log)
if(NOT status EQUAL 0)
    # The last 60 lines: the report of the broken property or the sanitizer's.
    set(tail "${log}")
    foreach(line RANGE 60)
        string(FIND "${tail}" "\n" end REVERSE)
        if(end EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${tail}" 0 ${end} tail)
    endforeach()
    string(LENGTH "${tail}" kept)
    string(SUBSTRING "${log}" ${kept} -1 tail)
    message("${tail}")
    message(FATAL_ERROR "${FUZZER} failed (${status}): the failing input is kept in "
                        "${WORK}/artifacts/, the whole log in ${WORK}/log")
endif()
string(REGEX MATCHALL "(Done|stat::new_units_added)[^\n]*" stats "${log}")
list(JOIN stats "\n" stats)
message("${stats}")
