#!/usr/bin/env bash
# Dense encoder throughput next to the plain-GEMM rate. Usage: bench/dense/run.sh <build dir>
set -euo pipefail
BUILD_DIR="${1:-build/release}"
cmake --build "$BUILD_DIR" --target dense_bench >/dev/null
"$BUILD_DIR/bench/dense/dense_bench" "${DENSE_BENCH_SECONDS:-3}" "${DENSE_BENCH_TOKENS:-24}"
