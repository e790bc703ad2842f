#!/usr/bin/env bash
# Builds everything in Debug with AddressSanitizer and UBSan, the benchmarks too so
# they keep compiling, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/cmake/ensure_packages.sh"
build="${VUMA_TEST_BUILD_DIR:-$here/build/debug}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVUMA_SANITIZE=ON -DVUMA_BENCH=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
