#!/usr/bin/env bash
# Runs every benchmark area and prints its tables. Usage: bench/run.sh [build dir]
# An area is a folder under bench/ with a run.sh that takes the build dir.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build/release}"
status=0
for script in bench/*/run.sh; do
  [ -e "$script" ] || continue
  echo "== $(dirname "$script")"
  "$script" "$BUILD_DIR" || status=1
done
exit $status
