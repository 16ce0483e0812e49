#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, without prompts.
set -euo pipefail

# dpkg-dev and file: cpack finds the Debian package's dependencies with dpkg-shlibdeps.
# libc++-dev and libc++abi-dev: the portable build's standard library (clang 14's libc++).
# lintian checks the Debian package; groff-base shows its manual page for the check of it.
packages=(
    cmake ninja-build g++ clang clang-tidy clang-format libclang-rt-14-dev ccache python3
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev dpkg-dev file
    libc++-dev libc++abi-dev googletest lintian groff-base
)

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
if ! "${sudo[@]}" apt-get update -q >&2; then
    echo "error: apt-get update failed; cannot install: ${missing[*]}" >&2
    exit 1
fi
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2; then
    echo "error: could not install the packages: ${missing[*]}" >&2
    echo "       install them by hand (Debian 12) and run again" >&2
    exit 1
fi
