#!/usr/bin/env bash
# ZMD reader benchmark: parse throughput beside md4c, and the graph.data path for spaces
# of 1,000, 10,000 and 100,000 entities. Usage: bench/zmd/run.sh <build dir> [--quick]
set -euo pipefail
BUILD_DIR="${1:-build/release}"
cmake --build "$BUILD_DIR" --target zmd_bench >/dev/null
"$BUILD_DIR/bench/zmd/zmd_bench" "${@:2}"
