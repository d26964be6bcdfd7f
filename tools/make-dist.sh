#!/usr/bin/env bash
# Builds the distribution folder dist/ from the win32 build: the program under
# its product name (stripped of its symbols), its description file install.ini,
# the help file with its HTML pages beside it (for a system whose help window
# cannot render them, the program opens them in the browser), and the same
# files packed as dist/kelvane-<version>.zip, inside its one folder
# kelvane-<version>/. The program's import table is checked against Windows XP SP3's
# exports first (tools/winxp/check-imports.sh).
#   KELVANE_BUILD  win32 build folder (default build/win32)
#   KELVANE_DIST   output folder (default dist)
#   KELVANE_HOST_BUILD  native build folder that makes the install.ini maker (default build/native)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_BUILD:-$root/build/win32}
dist=${KELVANE_DIST:-$root/dist}
texts=$root/install/dist

fail() { echo "make-dist: $*" >&2; exit 1; }

# The program's name and version, as the build set them (top CMakeLists.txt).
[ -f "$build/product.txt" ] || fail "no $build/product.txt (configure the win32 build first: make win32)"
product=$(sed -n 's/^name=//p' "$build/product.txt")
version=$(sed -n 's/^version=//p' "$build/product.txt")
[ -n "$product" ] && [ -n "$version" ] || fail "no name or version in $build/product.txt"

exe=$(find "$build" -path "$build/tests" -prune -o -type f -name kelvane.exe -print 2>/dev/null | head -n 1)
[ -n "$exe" ] || fail "kelvane.exe not found under $build (run 'make win32' first)"
chm=$(find "$build/help" -maxdepth 1 -type f -name kelvane.chm 2>/dev/null | head -n 1)
if [ -z "$chm" ]; then
  chm=$(find "$build" -path "$build/tests" -prune -o -type f -name kelvane.chm -print 2>/dev/null | head -n 1)
fi

# The description file maker, built for this machine by the native build (the
# CMake target mkinstallini, with the installer's own path rules).
host=${KELVANE_HOST_BUILD:-$root/build/native}
if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "could not configure $host"
fi
cmake --build "$host" --target mkinstallini -j "${JOBS:-2}" >/dev/null || fail "could not build mkinstallini in $host"
maker=$host/tools/mkinstallini/mkinstallini
[ -x "$maker" ] || fail "$maker was not built"

rm -rf "$dist"
mkdir -p "$dist"
cp "$exe" "$dist/$product.exe"
strip=$(command -v i686-w64-mingw32-strip || true)
[ -n "$strip" ] || fail "i686-w64-mingw32-strip not found (package binutils-mingw-w64-i686)"
"$strip" --strip-all "$dist/$product.exe" || fail "could not strip $dist/$product.exe"
# The program must start on Windows XP SP3: every import on XP, subsystem version 5.01 at most.
bash "$root/tools/winxp/check-imports.sh" "$dist/$product.exe" >/dev/null || {
  bash "$root/tools/winxp/check-imports.sh" "$dist/$product.exe" >&2 || true
  fail "$dist/$product.exe would not start on Windows XP"
}
files=$(mktemp)
trap 'rm -f "$files"' EXIT
printf '%s\n' "$product.exe" install.ini >"$files"
if [ -n "$chm" ]; then
  cp "$chm" "$dist/kelvane.chm"
  echo kelvane.chm >>"$files"
  # The pages of the help file, as compiled into it (Windows-1252), from its project's file list.
  pages=$(dirname "$chm")/src
  for page in $(sed -n '/^\[FILES\]/,/^\[/{/^\[/d;/^[[:space:]]*$/d;p}' "$root/help/kelvane.hhp" | tr -d '\r'); do
    [ -f "$pages/$page" ] || fail "help page $page not found in $pages"
    cp "$pages/$page" "$dist/$page"
    echo "$page" >>"$files"
  done
else
  echo "make-dist: kelvane.chm not found under $build/help: the distribution has no help file" >&2
fi

"$maker" "$dist/install.ini" "$texts/presentation_fr.txt" "$texts/presentation_en.txt" "$files" \
  "$texts/menu.txt" "$texts/startup.txt" || fail "install.ini could not be written"

# The zip unpacks into one folder of its own, kelvane-<version>/, holding the same files.
top=$(echo "$product" | tr 'A-Z' 'a-z')-$version
zipname=$top.zip
stage=$(mktemp -d)
trap 'rm -f "$files"; rm -rf "$stage"' EXIT
mkdir "$stage/$top"
members=()
while IFS= read -r member; do
  cp "$dist/$member" "$stage/$top/$member"
  members+=("$top/$member")
done <"$files"
if command -v zip >/dev/null 2>&1; then
  (cd "$stage" && zip -q -X "$dist/$zipname" "$top/" "${members[@]}")
else
  (cd "$stage" && python3 -m zipfile -c "$dist/$zipname" "$top")
fi
echo "make-dist: $dist: $(tr '\n' ' ' <"$files")and $zipname (unpacks into $top/)"
