#!/usr/bin/env bash
# Parity of our dense encoder with sentence-transformers on the standard model.
# Usage: bench/dense/run-parity.sh [build dir]. Installs sentence-transformers (and the
# PyTorch it pulls) from the package index into bench/dense/.venv on first use; that is a
# benchmark tool only, never a dependency of the product.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD_DIR="${1:-build/release}"
"$HERE/venv.sh"
cmake --build "$BUILD_DIR" --target dense_embed >/dev/null
"$HERE/.venv/bin/python" "$HERE/parity.py" "$BUILD_DIR/bench/dense/dense_embed"
