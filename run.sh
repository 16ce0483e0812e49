#!/usr/bin/env bash
# Builds the suite and the reference skrim through the release preset (build/release, as
# ./test.sh builds it) and runs the suite against that skrim.
# Arguments go to the test program; its exit status is this script's.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
# ccache's cache, when there is one, is the one ./test.sh fills.
export CCACHE_DIR="$PWD/build/ccache"
cmake --preset release >&2
cmake --build --preset release --target native_skrim >&2
exec build/release/bin/native_skrim "$@"
