#!/usr/bin/env bash
# Our MCP server beside the reference memory server. Usage: bench/mcp/run.sh [build dir] [sizes...]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build/release}"
shift || true
(cd tests/mcp && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error)
node bench/mcp/bench.mjs "$BUILD_DIR/engine/zephol-sidecar" "$@"
# Two builds of ours against each other: node bench/mcp/before_after.mjs <before> <after> [sizes...]
