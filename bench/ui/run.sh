#!/usr/bin/env bash
# Interface benchmarks against the real shell and engine. Usage: bench/ui/run.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="$(realpath "${1:-build/release}")"
cd ui
ZEPHOL_BUILD_DIR="$BUILD_DIR" npx vitest run --config vitest.bench.config.ts
