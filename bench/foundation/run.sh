#!/usr/bin/env bash
# Foundation benchmarks: bridge start-up, space.head round trip, commit latency on a
# space with 1,000 commits and 2,000 files. Usage: bench/foundation/run.sh <build dir>
set -euo pipefail
BUILD_DIR="${1:-build/release}"
BIN="$BUILD_DIR/bench/foundation/foundation_bench"
if [ ! -x "$BIN" ]; then
  cmake --build "$BUILD_DIR" --target foundation_bench >/dev/null
fi
"$BIN" --benchmark_min_time=0.5 --benchmark_counters_tabular=true
