#!/usr/bin/env bash
# Checks the lock annotations (util/thread_annotations.h) with clang's thread-safety
# analysis: every translation unit of engine/ and shell/ in the build's
# compile_commands.json is parsed again by clang++-14 with the build's own flags, and a
# thread-safety warning is an error. Prints only the units that fail; exits non-zero when
# any does. Generates nothing: sources the build generates (the embedded interface) live
# in the build directory and are not checked.
#
#   scripts/check-thread-safety.sh [build-dir]   (default build/release)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
commands="$build/compile_commands.json"
clang="${CLANGXX:-clang++-14}"
jobs="${JOBS:-2}"

if [[ ! -f "$commands" ]]; then
  echo "check-thread-safety: no $commands (configure the build first)" >&2
  exit 2
fi
if ! command -v "$clang" >/dev/null; then
  echo "check-thread-safety: $clang not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

# One shell command per unit: the compiler swapped, "-o X" and "-c" dropped, and any
# dependency-file flags too, so nothing in the build directory is written.
list_checks() {
  python3 - "$commands" "$root" "$clang" <<'EOF'
import json, os, shlex, sys

commands, root, clang = sys.argv[1:4]
for entry in json.load(open(commands)):
    source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(source, root)
    if not rel.startswith(("engine/", "shell/")):
        continue
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept, skip = [clang], False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg not in ("-c", "-MD", "-MMD"):
            kept.append(arg)
    kept += ["-fsyntax-only", "-Wthread-safety", "-Werror=thread-safety"]
    print("cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(kept))
EOF
}

check_one() {
  local out
  if ! out="$(eval "$1" 2>&1)"; then
    printf '%s\n' "$out"
    return 1
  fi
}
export -f check_one

checks="$(list_checks)"
count="$(printf '%s\n' "$checks" | grep -c . || true)"
if [[ "$count" == 0 ]]; then
  echo "check-thread-safety: no engine or shell unit in $commands" >&2
  exit 2
fi
if printf '%s\n' "$checks" | xargs -d '\n' -n 1 -P "$jobs" bash -c 'check_one "$1"' _; then
  echo "check-thread-safety: $count units, no thread-safety warning"
else
  echo "check-thread-safety: failures above ($count units checked)" >&2
  exit 1
fi
