#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 60) over a
# working corpus seeded from its committed corpus (fuzz/corpus for the ZMD reader,
# fuzz/corpus-<target> for the others). Findings land in <build>/crashes/<target>/.
# Usage: fuzz/run.sh [build dir] [seconds] [target...]   (targets: zmd bridge mcp pack)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/fuzz}"
SECONDS_TO_RUN="${2:-${FUZZ_SECONDS:-60}}"
shift $(( $# > 2 ? 2 : $# ))
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(zmd bridge mcp pack)
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
fi
cmake --build "$BUILD"
for target in "${TARGETS[@]}"; do
  case "$target" in
    zmd) seeds=fuzz/corpus; max_len=4096 ;;
    pack) seeds=fuzz/corpus-pack; max_len=65536 ;;
    *) seeds="fuzz/corpus-$target"; max_len=8192 ;;
  esac
  mkdir -p "$BUILD/corpus/$target" "$BUILD/crashes/$target"
  echo "== $target: $SECONDS_TO_RUN s"
  "$BUILD/${target}_fuzz" "$BUILD/corpus/$target" "$seeds" -max_total_time="$SECONDS_TO_RUN" \
    -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$BUILD/crashes/$target/" -print_final_stats=1
done
