#!/usr/bin/env bash
# Dense encoder throughput next to the plain-GEMM rate. Usage: bench/dense/run.sh <build dir>
# DENSE_BENCH_SECONDS (per measurement, default 3) and DENSE_BENCH_TOKENS (per sentence,
# default 24) tune the run.
set -euo pipefail
BUILD_DIR="${1:-build/release}"
if ! log=$(cmake --build "$BUILD_DIR" --target dense_bench 2>&1); then
  echo "$log" >&2
  exit 1
fi
"$BUILD_DIR/bench/dense/dense_bench" "${DENSE_BENCH_SECONDS:-3}" "${DENSE_BENCH_TOKENS:-24}"
