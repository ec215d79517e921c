#!/usr/bin/env bash
# Retrieval timings for synthetic graphs of 1,000 / 10,000 / 100,000 entities.
# Usage: bench/retrieval/run.sh <build dir> [sizes...]
set -euo pipefail
BUILD_DIR="${1:-build/release}"
shift || true
BIN="$BUILD_DIR/bench/retrieval/retrieval_bench"
if [ ! -x "$BIN" ]; then
  echo "retrieval_bench not built in $BUILD_DIR (cmake --build $BUILD_DIR --target retrieval_bench)" >&2
  exit 1
fi
exec "$BIN" "$@"
