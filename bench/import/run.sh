#!/usr/bin/env bash
# Import of a memory file (10,000 and 100,000 entities) and a folder of 10,000 notes into
# fresh spaces, first and second run. Usage: bench/import/run.sh <build dir>
set -euo pipefail
BUILD_DIR="${1:-build/release}"
cmake --build "$BUILD_DIR" --target import_bench >/dev/null
"$BUILD_DIR/bench/import/import_bench" --benchmark_counters_tabular=true 2>/dev/null
