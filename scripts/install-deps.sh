#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again: it only calls
# apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 clang-format
  clang lld libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsqlite3-dev libsodium-dev libsecret-1-dev librecast-dev libenet-dev
  libssl-dev
  # The server's shared store for several server processes; its tests start a throwaway cluster.
  libpq-dev postgresql
  # The services benchmark's side-by-side (started by the benchmark itself on loopback).
  redis-server
  mono-mcs mono-runtime
  # The desktop client: window, input and game controllers, OpenGL through libepoxy, text shaping,
  # Thai word breaks (libthai and its dictionary), sound, PNG screenshots, the fonts of the eleven
  # languages, the software rasteriser and a virtual display for the window tests, and the
  # desktop-entry and metainfo validators.
  libsdl2-dev libepoxy-dev libsdl2-ttf-dev libharfbuzz-dev libfribidi-dev libthai-dev libsdl2-mixer-dev
  libpng-dev fonts-noto-core fonts-noto-cjk
  libgl1-mesa-dri libegl1 libegl-mesa0 xvfb xauth desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: these packages are missing and there is no sudo to install them: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
