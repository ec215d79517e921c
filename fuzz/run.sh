#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for FUZZ_SECONDS (default 60) over a
# working corpus seeded from fuzz/corpus. Usage: fuzz/run.sh [build dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/fuzz}"
SECONDS_TO_RUN="${2:-${FUZZ_SECONDS:-60}}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
fi
cmake --build "$BUILD"
mkdir -p "$BUILD/corpus" "$BUILD/crashes"
"$BUILD/zmd_fuzz" "$BUILD/corpus" fuzz/corpus -max_total_time="$SECONDS_TO_RUN" \
  -max_len=4096 -timeout=20 -rss_limit_mb=4096 -artifact_prefix="$BUILD/crashes/" \
  -print_final_stats=1
