#!/usr/bin/env bash
# The benchmarks' Python environment: sentence-transformers with the PyTorch it pulls,
# from the package index configured for pip, in bench/dense/.venv (not committed).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
if [ ! -x "$HERE/.venv/bin/python" ] || ! "$HERE/.venv/bin/python" -c "import sentence_transformers" 2>/dev/null; then
  python3 -m venv "$HERE/.venv"
  "$HERE/.venv/bin/pip" install --quiet sentence-transformers
fi
