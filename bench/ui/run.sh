#!/usr/bin/env bash
# Interface benchmarks against the real shell and engine.
# Usage: bench/ui/run.sh [build dir] [vitest filters, e.g. explore]
# ZEPHOL_UI_DIR=<folder> measures a freshly built interface (npx vite build --outDir <folder>)
# instead of the copy embedded in the shell.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="$(realpath "${1:-build/release}")"
shift || true
cd ui
ZEPHOL_BUILD_DIR="$BUILD_DIR" npx vitest run --config vitest.bench.config.ts "$@"
