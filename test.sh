#!/usr/bin/env bash
# The project's whole test gate, as CI runs it, in stages from the cheapest to the dearest; it
# stops at the first failing stage and prints the time of each stage at the end.
# Run `./test.sh --help` for the stages; `./test.sh quick` is the fast answer while working.
set -euo pipefail
cd "$(dirname "$0")"

# The stages in the order they run: each one's name, then what it checks. A stage NAME is the
# function stage_NAME below.
stages=(
    "format    clang-format check of every tracked source (every source, in a tarball); no
            Linux-only or Windows-only call outside the seam files (scripts/check-portability)"
    "release   Release build (warnings are errors) and every CTest test of it: the project's
            tests, each scenario alone, the whole suite in one run, and the suite and the
            fixtures' tests again under umask 0002"
    "package   cmake --install into a scratch prefix and the installed suite run against the
            installed skrim; the packager's build: its scenarios against the release tree's
            skrim, built with dpkg-buildflags' flags (hardening=+all), the project's .deb
            built with cpack and checked with dpkg-deb and lintian, and what configuring tells
            a packager"
    "portable  the portable paths (NATIVE_SKRIM_PORTABLE=ON) built with clang and libc++, every
            CTest test, and no Linux-only function named by any object (nm -u)"
    "windows   the Windows build, cross-built with MinGW-w64 (installed first, with Wine), every
            CTest test run under Wine with one wineserver for the stage, and no program
            needing a DLL that Windows does not ship (objdump -p)"
    "i386      32-bit x86 (64-bit files and times), cross-built with g++-i686-linux-gnu
            (installed first) and a distribution's flags (dpkg-buildflags, hardening=+all),
            every CTest test run on this x86-64 kernel itself"
    "s390x     big-endian s390x, cross-built with g++-s390x-linux-gnu (installed first, with
            qemu-user-static), every CTest test run under qemu-user, the children they start
            through binfmt_misc (mounted and registered by the stage)"
    "tidy      clang-tidy on every source the build compiles (files unchanged since they
            last passed are not checked again)"
    "asan      AddressSanitizer + UndefinedBehaviorSanitizer build (clang) and every CTest test"
    "tsan      ThreadSanitizer build; three runs of the tests where threads meet (the process
            layer's, the harness's, the fixtures', the catalogue's time limits and
            interrupts) and of the whole suite with a time limit on every skrim run"
    "fuzz      each libFuzzer target for 30 s from a scratch copy of its seeds in fuzz/corpus/"
)
stage_names=()
for stage in "${stages[@]}"; do
    stage_names+=("${stage%% *}")
done

usage() {
    echo "Usage: ./test.sh [-j N] [--junit DIR] [quick | STAGE...]"
    echo
    echo "Without arguments every stage runs, in this order; name stages to run only those."
    printf '  %s\n' "${stages[@]}"
    cat <<'EOF'
  quick     the same as: format release

  -j N, --jobs N  build with N jobs and run 2N tests at a time (windows: at most 4; default:
                  N = nproc)
  --junit DIR     also write each test preset's results as JUnit XML, DIR/PRESET.xml

Each stage but format and tidy runs presets of CMakePresets.json (see stage_NAME in this
script), each tree in build/<configure preset>; once a tree is built, any of its test presets
runs alone with `ctest --preset NAME`. This script adds what presets cannot say: the number of
jobs for this machine (nproc, or -j) and the time of each stage. Missing Debian packages are
installed first (scripts/install-deps.sh). Any sanitizer report fails the run.
EOF
}

selected=()
jobs=$(nproc)
junit_dir=""
# Sets the named variable to an option's value: the next argument, or the text after = or -j.
option_value() {
    if [ -z "$2" ]; then
        echo "$3 needs a value" >&2
        usage >&2
        exit 2
    fi
    printf -v "$1" '%s' "$2"
}
while [ $# -gt 0 ]; do
    argument=$1
    shift
    case "$argument" in
    -h | --help)
        usage
        exit 0
        ;;
    -j | --jobs)
        option_value jobs "${1:-}" "$argument"
        shift
        ;;
    --jobs=*) option_value jobs "${argument#--jobs=}" --jobs ;;
    -j*) option_value jobs "${argument#-j}" -j ;;
    --junit)
        option_value junit_dir "${1:-}" "$argument"
        shift
        ;;
    --junit=*) option_value junit_dir "${argument#--junit=}" "--junit" ;;
    quick) selected+=(format release) ;;
    *)
        if [[ " ${stage_names[*]} " != *" $argument "* ]]; then
            echo "unknown stage: $argument" >&2
            usage >&2
            exit 2
        fi
        selected+=("$argument")
        ;;
    esac
done
[ ${#selected[@]} -gt 0 ] || selected=("${stage_names[@]}")
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "-j needs a positive number of jobs, got: $jobs" >&2
    exit 2
fi
if [ -n "$junit_dir" ]; then
    mkdir -p "$junit_dir"
    junit_dir=$(cd "$junit_dir" && pwd)
fi

# The trees compile through ccache when there is one (the presets ask for it); its cache is
# kept inside build/, so the trees that share compile commands compile each source once.
export CCACHE_DIR="$PWD/build/ccache"

# ---- timing: wall time and CPU time (user + system of every process a stage waited for) ----

timed_stages=()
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
        timed_stages+=("$current_stage")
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
    for i in "${!timed_stages[@]}"; do
        printf '%6ds %7ds  %s\n' "${stage_wall[$i]}" "${stage_cpu[$i]}" "${timed_stages[$i]}"
    done
    read_children_cpu
    printf '%6ds %7ds  total\n' "$SECONDS" "$((cpu_ms / 1000))"
}

# Wine's prefix (its C: drive and registry) of the windows stage, and its server while it runs.
wine_prefix="$PWD/build/windows/wine-prefix"
# shellcheck source=scripts/wine-server.sh
. scripts/wine-server.sh

on_exit() {
    local status=$?
    rm -f "$times_file"
    stop_wineserver
    if [ ${#timed_stages[@]} -gt 0 ] || [ -n "$current_stage" ]; then
        print_times
    fi
    if [ "$status" -ne 0 ]; then
        printf '\nFAILED (exit %d)%s\n' "$status" "${current_stage:+ in stage: $current_stage}" >&2
    fi
}
trap on_exit EXIT

# ---- presets, with this machine's job counts ----

configure() {
    cmake --preset "$1"
}

build() {
    cmake --build --preset "$1" -j "$jobs"
}

# Runs test preset $1 with $2 tests at a time: by default twice as many as cores, since most of
# a test's time is spent waiting for its children. First the preset's selection must hold every
# kind of test the preset declares, so that no stage quietly loses one.
run_tests() {
    scripts/check-test-kinds "$1"
    ctest --preset "$1" -j "${2:-$((2 * jobs))}" ${junit_dir:+--output-junit "$junit_dir/$1.xml"}
}

# ---- stages ----

stage_format() {
    scripts/list-sources '*.cpp' '*.hpp' '*.c' | xargs -0 -n 16 -P "$jobs" clang-format --dry-run --Werror
    echo "every tracked source is formatted"
    scripts/check-portability sources
}

stage_release() {
    configure release
    build release
    run_tests release
}

# Prints the flag variable $1 of Debian's package builds for the Debian architecture $2 (default:
# this machine's): dpkg-buildflags with every hardening.
distribution_flags() {
    DEB_HOST_ARCH=${2:-$(dpkg --print-architecture)} DEB_BUILD_MAINT_OPTIONS=hardening=+all \
        dpkg-buildflags --get "$1"
}

# Configures preset $1 with a distribution's own flags for architecture $2, as debhelper passes
# them (the preprocessor's among the compiler's); warnings stay errors.
configure_with_distribution_flags() {
    local compile
    compile="$(distribution_flags CXXFLAGS "${2:-}") $(distribution_flags CPPFLAGS "${2:-}")"
    cmake --preset "$1" -DCMAKE_CXX_FLAGS="$compile" \
        -DCMAKE_EXE_LINKER_FLAGS="$(distribution_flags LDFLAGS "${2:-}")"
}

stage_package() {
    configure release
    build install
    run_tests install
    # The packager's tree builds with a distribution's own flags.
    configure_with_distribution_flags package
    build package
    run_tests package
}

stage_portable() {
    configure portable
    build portable
    run_tests portable
}

# Windows, cross-built (the preset says how); the imports and the bound skrim are CTest tests
# of that tree. At most 4 tests at once, whatever the cores (the preset says why).
stage_windows() {
    scripts/install-deps.sh windows
    start_wineserver
    configure windows
    build windows
    run_tests windows $((2 * jobs < 4 ? 2 * jobs : 4))
    stop_wineserver
}

# Another Linux architecture, cross-built (the preset says how; scripts/cross-lane does the same
# for any architecture of cmake/toolchains/linux-arches.txt).
# i386 also builds every source, the tests' among them, with a distribution's flags for it.
stage_i386() {
    scripts/install-deps.sh i386
    configure_with_distribution_flags i386 i386
    build i386
    run_tests i386
}

stage_s390x() {
    scripts/install-deps.sh s390x
    scripts/qemu-binfmt s390x
    configure s390x
    build s390x
    run_tests s390x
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
    build asan
    # One test per core (the preset says why).
    run_tests asan "$jobs"
}

stage_tsan() {
    configure tsan
    build tsan
    run_tests tsan
}

# One fuzz target per core.
stage_fuzz() {
    configure asan
    build fuzz
    run_tests fuzz "$jobs"
}

# ---- run ----

begin_stage "packages"
scripts/install-deps.sh

for stage in "${stage_names[@]}"; do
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
