#!/usr/bin/env bash
# Desktop retrieval benchmarks. Usage: bench/deskret/run.sh <build dir>
set -euo pipefail
BUILD_DIR="${1:-build/release}"
BIN="$BUILD_DIR/bench/deskret/deskret_bench"
if [ ! -x "$BIN" ]; then
  cmake --build "$BUILD_DIR" --target deskret_bench >/dev/null
fi
"$BIN" --benchmark_counters_tabular=true 2>/dev/null
