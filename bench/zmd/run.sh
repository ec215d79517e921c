#!/usr/bin/env bash
# ZMD reader benchmark: parse throughput beside md4c, and the graph.data path for spaces
# of 1,000, 10,000 and 100,000 entities. Usage: bench/zmd/run.sh <build dir> [--quick]
# Times are the process's CPU time, best and median of several runs. On a shared machine
# the speed of both parsers drifts between runs: compare the ratio, and run it more than once.
set -euo pipefail
BUILD_DIR="${1:-build/release}"
cmake --build "$BUILD_DIR" --target zmd_bench >/dev/null
"$BUILD_DIR/bench/zmd/zmd_bench" "${@:2}"
