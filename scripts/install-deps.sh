#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, without prompts.
#   scripts/install-deps.sh            what every Linux build needs
#   scripts/install-deps.sh windows    that and the Windows build's: MinGW-w64 and Wine
#   scripts/install-deps.sh ARCH       that and a cross lane's (scripts/cross-lane): the cross
#                                      compiler g++-TRIPLET, and qemu-user where ARCH needs it
set -euo pipefail

# dpkg-dev and file: cpack finds the Debian package's dependencies with dpkg-shlibdeps.
# libc++-dev and libc++abi-dev: the portable build's standard library (clang 14's libc++).
# lintian checks the Debian package; groff-base shows its manual page for the check of it.
packages=(
    cmake ninja-build g++ clang clang-tidy clang-format libclang-rt-14-dev ccache python3
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev dpkg-dev file
    libc++-dev libc++abi-dev googletest lintian groff-base
)
# The Windows build: MinGW-w64's g++ with posix threads (its objdump and windres come along),
# and Wine to run what it builds (64-bit only; Debian installs it outside PATH).
# A cross lane (an ARCH of cmake/toolchains/linux-arches.txt): its g++, which brings the target's
# C and C++ libraries, and qemu-user built static, whose binfmt_misc entries (in
# /usr/lib/binfmt.d) need no library of this machine, for an ARCH this machine cannot run.
if [ "${1:-}" = windows ]; then
    packages+=(g++-mingw-w64-x86-64-posix wine64)
elif [ -n "${1:-}" ]; then
    arches="$(dirname "$0")/../cmake/toolchains/linux-arches.txt"
    read -r _ triplet _ qemu _ < <(awk -v arch="$1" '$1 == arch' "$arches") || {
        echo "unknown architecture: $1 (see $arches)" >&2
        exit 2
    }
    packages+=("g++-$triplet")
    [ "$qemu" = - ] || packages+=(qemu-user-static)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing missing packages: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

# Another apt or dpkg (an unattended upgrade, a second job) may hold the package lock: wait for
# it, up to lock_timeout seconds, and say so, as apt-get waits in silence. apt-get's own timeout
# covers the moment between this check and its start, and a holder lslocks cannot name.
lock_timeout=300
lock_pattern='^/var/(lib/dpkg/lock(-frontend)?|lib/apt/lists/lock|cache/apt/archives/lock)$'
wait_for_package_lock() {
    command -v lslocks >/dev/null || return 0
    local waited=0 holder
    while holder=$(lslocks -n -o COMMAND,PID,PATH 2>/dev/null |
        awk -v pattern="$lock_pattern" '$3 ~ pattern { print $1 " (pid " $2 ")"; exit }') &&
        [ -n "$holder" ]; do
        if [ "$waited" -ge "$lock_timeout" ]; then
            echo "error: the package lock is still held by $holder after $lock_timeout s" >&2
            exit 1
        fi
        if [ $((waited % 30)) -eq 0 ]; then
            echo "waiting for the package lock, held by $holder ($waited of $lock_timeout s)" >&2
        fi
        sleep 5
        waited=$((waited + 5))
    done
}
apt_get() {
    wait_for_package_lock
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@"
}

if ! apt_get update -q >&2; then
    echo "error: apt-get update failed; cannot install: ${missing[*]}" >&2
    exit 1
fi
if ! apt_get install -y -q --no-install-recommends "${missing[@]}" >&2; then
    echo "error: could not install the packages: ${missing[*]}" >&2
    echo "       install them by hand (Debian 12) and run again" >&2
    exit 1
fi
