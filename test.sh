#!/usr/bin/env bash
# Builds everything and runs every test of the project through CTest, then proves the code free
# of the faults a normal run misses: every test under AddressSanitizer and UndefinedBehavior-
# Sanitizer, the native_skrim suite under ThreadSanitizer, the fuzz targets, the format check
# and clang-tidy. Stops at the first failing stage; exit 0 only when all pass.
set -euo pipefail
cd "$(dirname "$0")"

jobs=2
fuzz_seconds=30
fuzz_targets=(command_line utf8 message_file perch_record)

stage_names=()
stage_seconds=()
stage_started=0
current_stage=""

finish_stage() {
    if [ -n "$current_stage" ]; then
        stage_names+=("$current_stage")
        stage_seconds+=($((SECONDS - stage_started)))
    fi
}

stage() {
    finish_stage
    current_stage="$1"
    stage_started=$SECONDS
    printf '\n======== %s ========\n' "$1"
}

print_times() {
    finish_stage
    current_stage=""
    printf '\n======== time per stage ========\n'
    for i in "${!stage_names[@]}"; do
        printf '%6ds  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
    done
    printf '%6ds  total\n' "$SECONDS"
}

on_exit() {
    local status=$?
    if [ -n "$current_stage" ]; then
        print_times
    fi
    if [ "$status" -ne 0 ]; then
        printf '\nFAILED (exit %d)\n' "$status" >&2
    fi
}
trap on_exit EXIT

# Sanitizer reports, from the test programs and from every child they start, go to files in
# `dir`, so a report from a child whose failure a test would not notice still fails the run.
fail_on_sanitizer_reports() {
    local dir=$1
    if [ -n "$(find "$dir" -type f 2>/dev/null)" ]; then
        echo "sanitizer reports:" >&2
        find "$dir" -type f -exec sh -c 'echo "--- $1"; cat "$1"' sh {} \; >&2
        return 1
    fi
}

fresh_dir() {
    rm -rf "$1"
    mkdir -p "$1"
}

# Fuzzes a scratch copy of the target's seeds, so new inputs and crash files never land in the
# checkout; the status says whether every input kept the target's properties.
fuzz_target() {
    local target=$1
    local work="build/fuzz/work/$target"
    fresh_dir "$work/corpus"
    fresh_dir "$work/artifacts"
    cp fuzz/corpus/"$target"/* "$work/corpus/"
    "build/fuzz/bin/${target}_fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
}

stage "install missing packages"
scripts/install-deps.sh

stage "release build and every test"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

stage "AddressSanitizer + UndefinedBehaviorSanitizer: every test"
# One test at a time: instrumented children start slowly, and the suite's fixed 500 ms pause
# before delivering to a poll must not be starved by a second sanitized test on 2 cores.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKRIM_SANITIZE=address,undefined
cmake --build build/asan -j "$jobs"
reports="$PWD/build/asan/sanitizer-reports"
fresh_dir "$reports"
# abort_on_error: a child that trips a sanitizer dies by a signal, which no test takes for one
# of skrim's own exit statuses.
status=0
ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:print_stacktrace=1:log_path=$reports/asan" \
    UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    ctest --test-dir build/asan --output-on-failure || status=$?
fail_on_sanitizer_reports "$reports"
[ "$status" -eq 0 ]

stage "ThreadSanitizer: native_skrim against the reference skrim, three runs"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKRIM_SANITIZE=thread
cmake --build build/tsan -j "$jobs" --target native_skrim skrim
reports="$PWD/build/tsan/sanitizer-reports"
fresh_dir "$reports"
for run in 1 2 3; do
    echo "-- run $run of 3"
    status=0
    env -u SKRIM_TEST_THREADS \
        TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan" \
        build/tsan/bin/native_skrim || status=$?
    fail_on_sanitizer_reports "$reports"
    [ "$status" -eq 0 ]
done

stage "fuzz targets, ${fuzz_seconds}s each"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSKRIM_SANITIZE=address,undefined -DSKRIM_BUILD_FUZZERS=ON
cmake --build build/fuzz -j "$jobs" --target fuzz_targets
# One target per core at a time.
failed=()
for ((first = 0; first < ${#fuzz_targets[@]}; first += jobs)); do
    batch=("${fuzz_targets[@]:first:jobs}")
    pids=()
    for target in "${batch[@]}"; do
        fuzz_target "$target" &
        pids+=($!)
    done
    for i in "${!batch[@]}"; do
        target=${batch[$i]}
        if wait "${pids[$i]}"; then
            echo "-- $target"
            grep -E '^(Done|stat::new_units_added)' "build/fuzz/work/$target/log" || true
        else
            failed+=("$target")
        fi
    done
done
for target in "${failed[@]}"; do
    work="build/fuzz/work/$target"
    tail -n 60 "$work/log" >&2
    echo "$target: the failing input is kept in $work/artifacts/, the whole log in $work/log" >&2
done
[ "${#failed[@]}" -eq 0 ]

stage "clang-format"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror
echo "every tracked source is formatted"

stage "clang-tidy"
cmake -S . -B build/tidy -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DSKRIM_SANITIZE=address,undefined -DSKRIM_BUILD_FUZZERS=ON
# The project's own sources: every tracked file the build compiles, none generated in build/.
mapfile -t tidy_sources < <(
    git ls-files '*.cpp' | grep -xFf <(
        sed -n 's|^ *"file": "\([^"]*\)".*$|\1|p' build/tidy/compile_commands.json |
            xargs realpath --relative-to=.
    )
)
[ "${#tidy_sources[@]}" -gt 0 ] || { echo "no sources found for clang-tidy" >&2; exit 1; }
echo "checking ${#tidy_sources[@]} source files"
printf '%s\n' "${tidy_sources[@]}" |
    xargs -d '\n' -n 2 -P "$jobs" clang-tidy -p build/tidy --quiet 2>&1 |
    { grep -v ' warnings\? generated\.$' || true; }

print_times
echo "all stages passed"
