#!/usr/bin/env bash
# Builds everything (Release) and runs the native_skrim suite against the reference skrim.
# Arguments go to the test program; its exit status is this script's.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON >&2
cmake --build build/release --target native_skrim >&2
exec build/release/bin/native_skrim "$@"
