#!/usr/bin/env bash
# space.status, graph.field_history, graph.history and graph.search through the bridge
# registry on a space with 5,000 commits. Usage: bench/legacy/run.sh <build dir>
set -euo pipefail
BUILD_DIR="${1:-build/release}"
cmake --build "$BUILD_DIR" --target legacy_bench >/dev/null
"$BUILD_DIR/bench/legacy/legacy_bench" --benchmark_min_time=1 --benchmark_counters_tabular=true \
  2>/dev/null
