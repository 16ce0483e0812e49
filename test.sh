#!/usr/bin/env bash
# The project's whole test gate, as CI runs it, in stages from the cheapest to the dearest; it
# stops at the first failing stage and prints the time of each stage at the end.
# Run `./test.sh --help` for the stages; `./test.sh quick` is the fast answer while working.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    cat <<'EOF'
Usage: ./test.sh [quick | STAGE...]

Without arguments every stage runs, in this order; name stages to run only those.
  format    clang-format check of every tracked source; no Linux-only call outside the seam
            files (scripts/check-portability)
  release   Release build (warnings are errors) and every CTest test; the suite and the
            fixtures' tests again under umask 0002
  package   cmake --install into a scratch prefix and the installed suite run end to end;
            the Debian package of the suite built with cpack and checked with dpkg-deb;
            a SKRIM_EXE ending in .exe accepted
  portable  the portable paths (NATIVE_SKRIM_PORTABLE=ON) built with clang and libc++, every
            CTest test, and no Linux-only function named by any object (nm -u)
  tidy      clang-tidy on every source the build compiles (files unchanged since they
            last passed are not checked again)
  asan      AddressSanitizer + UndefinedBehaviorSanitizer build (clang) and every CTest test
  tsan      ThreadSanitizer build; native_skrim against the reference skrim, three runs
  fuzz      each libFuzzer target for 30 s from its seed corpus in fuzz/corpus/
  quick     the same as: format release

Every stage builds what it needs in build/<stage's folder>, using every core (nproc).
Missing Debian packages are installed first (scripts/install-deps.sh).
EOF
}

all_stages=(format release package portable tidy asan tsan fuzz)

selected=()
for argument in "$@"; do
    case "$argument" in
    -h | --help)
        usage
        exit 0
        ;;
    quick) selected+=(format release) ;;
    format | release | package | portable | tidy | asan | tsan | fuzz) selected+=("$argument") ;;
    *)
        echo "unknown stage: $argument" >&2
        usage >&2
        exit 2
        ;;
    esac
done
[ ${#selected[@]} -gt 0 ] || selected=("${all_stages[@]}")

jobs=$(nproc)
fuzz_seconds=30
fuzz_targets=(command_line utf8 message_file perch_record)

# Every build tree compiles through ccache when there is one, its cache inside build/, so the
# trees that share compile commands (release and package) compile each source once.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_DIR="$PWD/build/ccache"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# ---- timing: wall time and CPU time (user + system of every process a stage waited for) ----

stage_names=()
stage_wall=()
stage_cpu=()
stage_started=0
stage_cpu_started=0
current_stage=""

times_file=$(mktemp)
# Sets cpu_ms to the CPU time, in milliseconds, of the children this shell has waited for
# (`times` run in the shell itself, not in a subshell, which would count only its own).
read_children_cpu() {
    times >"$times_file"
    local line field minutes seconds
    line=$(tail -n 1 "$times_file")
    cpu_ms=0
    for field in $line; do
        minutes=${field%%m*}
        seconds=${field#*m}
        seconds=${seconds%s}
        cpu_ms=$((cpu_ms + minutes * 60000 + 10#${seconds%.*} * 1000 + 10#${seconds#*.}))
    done
}

finish_stage() {
    if [ -n "$current_stage" ]; then
        stage_names+=("$current_stage")
        stage_wall+=($((SECONDS - stage_started)))
        read_children_cpu
        stage_cpu+=($(((cpu_ms - stage_cpu_started) / 1000)))
    fi
    current_stage=""
}

begin_stage() {
    finish_stage
    current_stage="$1"
    stage_started=$SECONDS
    read_children_cpu
    stage_cpu_started=$cpu_ms
    printf '\n======== %s ========\n' "$1"
}

print_times() {
    finish_stage
    printf '\n======== time per stage (wall, CPU) ========\n'
    for i in "${!stage_names[@]}"; do
        printf '%6ds %7ds  %s\n' "${stage_wall[$i]}" "${stage_cpu[$i]}" "${stage_names[$i]}"
    done
    read_children_cpu
    printf '%6ds %7ds  total\n' "$SECONDS" "$((cpu_ms / 1000))"
}

on_exit() {
    local status=$?
    rm -f "$times_file"
    if [ ${#stage_names[@]} -gt 0 ] || [ -n "$current_stage" ]; then
        print_times
    fi
    if [ "$status" -ne 0 ]; then
        printf '\nFAILED (exit %d)%s\n' "$status" "${current_stage:+ in stage: $current_stage}" >&2
    fi
}
trap on_exit EXIT

# ---- helpers ----

fresh_dir() {
    rm -rf "$1"
    mkdir -p "$1"
}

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

# Each build tree is a configure preset of CMakePresets.json (build/<preset>), which says what it
# is built with and why; this script adds only the compiler launcher.
configure() {
    cmake --preset "$1" "${launcher[@]}"
}

# ---- stages ----

stage_format() {
    git ls-files -z '*.cpp' '*.hpp' '*.c' | xargs -0 -n 16 -P "$jobs" clang-format --dry-run --Werror
    echo "every tracked source is formatted"
    scripts/check-portability sources
}

stage_release() {
    configure release
    cmake --build --preset release -j "$jobs"
    # Twice as many tests as cores: most of a test's time is spent waiting for its children.
    ctest --preset release -j "$((2 * jobs))"
    # Ubuntu and Fedora give every user umask 0002: the homes the suite makes must stay private
    # under it, or a strict skrim refuses them.
    echo "-- the suite and the fixtures' own tests under umask 0002"
    (
        umask 0002
        ctest --preset release -j "$((2 * jobs))" -R '^native_skrim/'
        build/release/bin/native_skrim_fixture_tests --gtest_brief=1
    )
}

stage_package() {
    configure release
    cmake --build --preset release -j "$jobs" --target native_skrim_installed skrim

    echo "-- cmake --install into a scratch prefix; the installed suite against the installed skrim"
    local prefix=build/release/install
    rm -rf "$prefix"
    cmake --install build/release
    local log=build/release/installed-run.log count
    count=$("$prefix/bin/native_skrim" --list | grep -c ': test$')
    if ! "$prefix/bin/native_skrim" >"$log" 2>&1 || ! grep -q "^test result: ok\. $count passed;" "$log"; then
        cat "$log" >&2
        echo "the installed native_skrim did not pass each of its $count tests" >&2
        return 1
    fi
    tail -n 2 "$log"
    # Bound to the installed skrim, not the build tree's: a broken installed skrim fails it.
    printf '#!/bin/sh\nexit 3\n' >"$prefix/bin/skrim"
    if "$prefix/bin/native_skrim" --exact native_setup >"$log" 2>&1; then
        echo "the installed native_skrim does not run the installed skrim" >&2
        return 1
    fi
    echo "the installed native_skrim runs the installed skrim"

    echo "-- what a packager without CLI11, nlohmann-json and GoogleTest gets told"
    local without=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON)
    fresh_dir build/package-missing
    if cmake -S . -B build/package-missing -G Ninja "${without[@]}" >build/package-missing/log 2>&1; then
        echo "configuring without CLI11, nlohmann-json and GoogleTest did not fail" >&2
        return 1
    fi
    local what
    for what in "CLI11" "nlohmann-json" "GoogleTest" "NATIVE_SKRIM_SUITE_ONLY"; do
        if ! grep -q "$what" build/package-missing/log; then
            cat build/package-missing/log >&2
            echo "the configure error does not name $what" >&2
            return 1
        fi
    done
    echo "configuring without them fails and names them"

    echo "-- a skrim whose name ends in .exe (a Windows skrim run from WSL) binds the suite"
    local exe=/mnt/c/tools/skrim.exe
    fresh_dir build/package-exe
    cmake -S . -B build/package-exe -G Ninja -DNATIVE_SKRIM_SUITE_ONLY=ON -DSKRIM_EXE="$exe" \
        "${without[@]}" >build/package-exe/log 2>&1 || {
        cat build/package-exe/log >&2
        echo "configuring with SKRIM_EXE=$exe failed" >&2
        return 1
    }
    if ! grep -qF "return \"$exe\";" build/package-exe/native_skrim/native_skrim_skrim_executable.cpp; then
        echo "the suite configured with SKRIM_EXE=$exe is not bound to it" >&2
        return 1
    fi
    echo "the suite configured with SKRIM_EXE=$exe runs it"

    echo "-- the packager's build: the suite alone, bound to /usr/bin/skrim, as a Debian package"
    configure package
    cmake --build --preset package -j "$jobs"
    rm -f build/package/*.deb
    (cd build/package && cpack -G DEB)
    local deb version
    deb=$(echo build/package/native-skrim_*.deb)
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
    check_deb "$deb" "$version"
}

# What macOS and FreeBSD build (the preset says how), every CTest test, and no Linux-only
# function named by any object.
stage_portable() {
    configure portable
    cmake --build --preset portable -j "$jobs"
    ctest --preset portable -j "$((2 * jobs))"
    scripts/check-portability symbols build/portable
}

# The package holds only the suite, with its version, dependencies and bound skrim path.
check_deb() {
    local deb=$1 version=$2
    dpkg-deb --info "$deb"
    local contents
    contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | grep -v '/$')
    if [ "$contents" != "./usr/bin/native_skrim" ]; then
        printf 'unexpected package contents:\n%s\n' "$contents" >&2
        return 1
    fi
    local field expected actual
    for field in Package Version Architecture Maintainer; do
        actual=$(dpkg-deb --field "$deb" "$field")
        case "$field" in
        Package) expected=native-skrim ;;
        Version) expected=$version ;;
        Architecture) expected=$(dpkg --print-architecture) ;;
        Maintainer) expected=$actual ;;
        esac
        if [ -z "$actual" ] || [ "$actual" != "$expected" ]; then
            echo "package field $field is '$actual', expected '$expected'" >&2
            return 1
        fi
    done
    local depends description
    depends=$(dpkg-deb --field "$deb" Depends)
    description=$(dpkg-deb --field "$deb" Description)
    if ! grep -q 'libc6 (>=' <<<"$depends" || ! grep -q 'libstdc++6 (>=' <<<"$depends"; then
        echo "package dependencies not found by dpkg-shlibdeps: '$depends'" >&2
        return 1
    fi
    if ! grep -qF '/usr/bin/skrim' <<<"$description" || ! grep -qF "$version" <<<"$description"; then
        echo "package description names neither the bound skrim nor the version: '$description'" >&2
        return 1
    fi
    echo "$deb: contents and metadata as expected"
}

stage_tidy() {
    configure tidy
    # clang-tidy reads the unity batches, which include the project's sources (reported through
    # the header filter); the tracked sources that stay out of the batches are read on their own.
    # A batch includes .cpp files by design: that check is off for the batches alone.
    printf '%s\n' "# Written by test.sh: the unity batches include .cpp files by design." \
        "InheritParentConfig: true" "Checks: '-bugprone-suspicious-include'" >build/tidy/.clang-tidy
    local compiled sources
    compiled=$(sed -n 's|^ *"file": "\([^"]*\)".*$|\1|p' build/tidy/compile_commands.json |
        xargs realpath --relative-to=. | sort -u)
    mapfile -t sources < <(
        grep -xE 'build/tidy/.+/Unity/unity_[0-9]+_cxx\.cxx' <<<"$compiled" || true
        git ls-files '*.cpp' | grep -xFf <(echo "$compiled") || true
    )
    [ "${#sources[@]}" -gt 0 ] || {
        echo "no sources found for clang-tidy" >&2
        return 1
    }
    scripts/clang-tidy-cached -p build/tidy --cache build/tidy/clang-tidy-cache -j "$jobs" \
        "${sources[@]}"
}

stage_asan() {
    configure asan
    cmake --build --preset asan -j "$jobs"
    # The test presets send every sanitizer report, of the tests and of their children, there.
    local reports="$PWD/build/asan/sanitizer-reports"
    fresh_dir "$reports"
    local status=0
    ctest --preset asan-unit -j "$jobs" || status=$?
    if [ "$status" -eq 0 ]; then
        ctest --preset asan-rest || status=$?
    fi
    fail_on_sanitizer_reports "$reports"
    [ "$status" -eq 0 ]
}

stage_tsan() {
    configure tsan
    cmake --build --preset tsan -j "$jobs"
    local reports="$PWD/build/tsan/sanitizer-reports"
    fresh_dir "$reports"
    local run status
    for run in 1 2 3; do
        echo "-- run $run of 3"
        status=0
        env -u SKRIM_TEST_THREADS \
            TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan" \
            build/tsan/bin/native_skrim || status=$?
        fail_on_sanitizer_reports "$reports"
        [ "$status" -eq 0 ]
    done
}

# Fuzzes a scratch copy of the target's seeds, so new inputs and crash files never land in the
# checkout; the status says whether every input kept the target's properties.
fuzz_target() {
    local target=$1
    local work="build/asan/fuzz-work/$target"
    fresh_dir "$work/corpus"
    fresh_dir "$work/artifacts"
    cp fuzz/corpus/"$target"/* "$work/corpus/"
    "build/asan/bin/${target}_fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
}

stage_fuzz() {
    configure asan
    cmake --build --preset fuzz -j "$jobs"
    # One target per core at a time.
    local failed=() first batch pids target i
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
                grep -E '^(Done|stat::new_units_added)' "build/asan/fuzz-work/$target/log" || true
            else
                failed+=("$target")
            fi
        done
    done
    for target in "${failed[@]}"; do
        local work="build/asan/fuzz-work/$target"
        tail -n 60 "$work/log" >&2
        echo "$target: the failing input is kept in $work/artifacts/, the whole log in $work/log" >&2
    done
    [ "${#failed[@]}" -eq 0 ]
}

# ---- run ----

begin_stage "packages"
scripts/install-deps.sh

for stage in "${all_stages[@]}"; do
    for wanted in "${selected[@]}"; do
        if [ "$wanted" = "$stage" ]; then
            begin_stage "$stage"
            "stage_$stage"
            break
        fi
    done
done

print_times
rm -f "$times_file"
trap - EXIT
echo "all stages passed: ${selected[*]}"
