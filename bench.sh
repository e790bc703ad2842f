#!/usr/bin/env bash
# Builds Release and runs the Google Benchmark programs in bench/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/cmake/ensure_packages.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVUMA_BENCH=ON -DBUILD_TESTING=OFF
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  if [ $# -gt 0 ]; then
    case " $* " in *" $(basename "$b") "*) ;; *) continue ;; esac
  fi
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true || status=1
done
exit $status
