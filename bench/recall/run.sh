#!/usr/bin/env bash
# Recall of entry search on the benchmark's English and Korean memories (tuning and checking
# halves; dense and hybrid rows with the standard model, fetched into the model cache on
# first use), the fusion-weight grids, cross-lingual questions, and the speed of a
# 10,000-entity space.
# Then semantic_recall_bench: fts5, lexical, dense and hybrid rows over the same memories and
# over question sets in the other language or sharing no word with their answers, and the
# fusion weights picked on the tuning half (its rows are left out without the model).
# Usage: bench/recall/run.sh <build dir> [--skip-speed] [--cross-only]
# To check the before/after rows through real engine binaries (graph.find over the bridge):
#   recall_bench --dump DIR; bench/recall/bridge_check.py <zephol-sidecar> DIR
set -euo pipefail
BUILD_DIR="${1:-build/release}"
shift || true
BIN="$BUILD_DIR/bench/recall/recall_bench"
if [ ! -x "$BIN" ]; then
  echo "recall_bench not built in $BUILD_DIR (cmake --build $BUILD_DIR --target recall_bench)" >&2
  exit 1
fi
SEMANTIC="$BUILD_DIR/bench/recall/semantic_recall_bench"
if [ ! -x "$SEMANTIC" ]; then
  echo "semantic_recall_bench not built in $BUILD_DIR (cmake --build $BUILD_DIR --target semantic_recall_bench)" >&2
  exit 1
fi
"$BIN" "$@"
"$SEMANTIC"
