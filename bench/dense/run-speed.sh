#!/usr/bin/env bash
# Speed of our dense encoder beside sentence-transformers on the standard model.
# Usage: bench/dense/run-speed.sh [build dir]; THREADS (default "1,2") lists the thread
# counts to compare at.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD_DIR="${1:-build/release}"
"$HERE/venv.sh"
cmake --build "$BUILD_DIR" --target dense_embed >/dev/null
"$HERE/.venv/bin/python" "$HERE/speed.py" "$BUILD_DIR/bench/dense/dense_embed"
