#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: quiet and
# quick when everything is already present. Uses sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgit2-dev libsqlite3-dev libssl-dev nlohmann-json3-dev libcurl4-openssl-dev
  libpcre2-dev libutf8proc-dev libstemmer-dev libsentencepiece-dev sentencepiece libeigen3-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libfuzzer-14-dev libclang-rt-14-dev libmd4c-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libsecret-1-dev
  dbus-daemon gnome-keyring
  python3 python3-numpy
  chromium xvfb x11-utils fonts-inter fonts-nanum
  nodejs npm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # nodejs/npm may come from outside Debian's packages; a working binary is enough.
    if [[ "$p" == nodejs ]] && command -v node >/dev/null; then continue; fi
    if [[ "$p" == npm ]] && command -v npm >/dev/null; then continue; fi
    missing+=("$p")
  fi
done

ensure_npm() {
  # The interface's toolchain (Vite 8) wants npm 11; older machines get it from the registry.
  local major
  major="$(npm --version 2>/dev/null | cut -d. -f1 || echo 0)"
  if [[ "${major:-0}" -lt 11 ]]; then
    echo "[install] upgrading npm to 11"
    $SUDO npm install -g --no-audit --no-fund --loglevel=error npm@11 >/dev/null
  fi
}

SUDO=""
if [[ "$(id -u)" != 0 ]]; then SUDO="sudo"; fi

if ((${#missing[@]} == 0)); then
  ensure_npm
  exit 0
fi

echo "[install] installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
ensure_npm
echo "[install] done"
