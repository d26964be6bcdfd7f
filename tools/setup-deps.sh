#!/usr/bin/env bash
# Installs the Debian packages that the builds (win32, native, fuzz), the tests and the benchmarks need;
# skips what is there. With --test, also those that only the tests use (a headless browser that checks
# the help pages, shellcheck for the scripts).
set -euo pipefail

PACKAGES=(
  cmake make g++ zlib1g-dev googletest gzip
  g++-mingw-w64-i686 libz-mingw-w64-dev binutils-mingw-w64-i686
  g++-mingw-w64-i686-win32  # the run-time of the win32 thread model, which the shipped executable links (Windows XP)
  wine wine32:i386 xvfb xauth xdotool x11-utils imagemagick
  fp-utils zip unzip fonts-wine clang-format
  clang libclang-rt-dev llvm  # the fuzz build: clang with libFuzzer and the sanitizers, llvm-symbolizer
)
TEST_PACKAGES=(chromium shellcheck dosfstools mtools)  # dosfstools, mtools: the floppy images checked with the standard tools
[ "${1:-}" = --test ] && PACKAGES+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
need_i386=0
if ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
  need_i386=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_i386 -eq 0 ]; then
  echo "setup-deps: every package is installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-deps: missing packages: ${missing[*]}"
  echo "setup-deps: run these commands, then try again:"
  [ $need_i386 -eq 1 ] && echo "  sudo dpkg --add-architecture i386"
  echo "  sudo apt-get update"
  echo "  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
[ $need_i386 -eq 1 ] && dpkg --add-architecture i386
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
