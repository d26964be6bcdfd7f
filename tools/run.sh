#!/usr/bin/env bash
# Starts Kelvane under Wine: builds the win32 build and dist/ when needed, prepares the
# prefix build/wineprefix-run with drive A: mapped to the floppy folder build/floppy,
# then runs the program from dist/. Packages are installed by `make deps` beforehand.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_BUILD:-$root/build/win32}
dist=${KELVANE_DIST:-$root/dist}
floppy=$root/build/floppy
export WINEPREFIX=${KELVANE_RUN_PREFIX:-$root/build/wineprefix-run}
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET and no HTML engine downloads: the prefix is made without asking.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

say() { echo "run: $*"; }

# 1. The program and its distribution folder.
say "building the win32 build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
targets=kelvane
grep -q '^kv_help:' <(cmake --build "$build" --target help 2>/dev/null | sed 's/^\.\.\. //; s/ .*//; s/$/:/') && targets="kelvane kv_help"
cmake --build "$build" -j "$(nproc)" --target $targets >/dev/null
KELVANE_BUILD=$build KELVANE_DIST=$dist bash "$root/tools/make-dist.sh" >/dev/null
exe=$(find "$dist" -maxdepth 1 -iname '*.exe' | head -n 1)
[ -n "$exe" ] || { say "no program in $dist"; exit 1; }

# 2. The floppy: a tmpfs of exactly one 1.44 MB disk when we may mount, else a plain folder.
mkdir -p "$floppy"
if mountpoint -q "$floppy"; then
  say "drive A: is the floppy-sized tmpfs already mounted at $floppy"
elif [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1474560 tmpfs "$floppy" 2>/dev/null; then
  say "drive A: is a 1474560-byte tmpfs mounted at $floppy (umount $floppy to free it)"
else
  say "drive A: is the plain folder $floppy (no floppy-sized mount here: its free space is the disk's)"
fi

# 3. The Wine prefix, made once.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX (once, about a minute)"
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || true
  # Let the set-up's own server end before the program starts its session.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w || true
fi
mkdir -p "$WINEPREFIX/dosdevices"
ln -sfn "$floppy" "$WINEPREFIX/dosdevices/a:"
wine reg add 'HKLM\Software\Wine\Drives' /v 'a:' /d floppy /f >/dev/null 2>&1 || true

# 4. A display: the user's, or a virtual one nobody sees.
cd "$dist"
name=$(basename "$exe")
if [ -n "${DISPLAY:-}" ]; then
  say "starting $name on display $DISPLAY"
  exec wine "$name"
fi
say "no DISPLAY is set: starting $name on a virtual display (xvfb-run); set DISPLAY to see the window"
# Without a window manager Wine draws the window frames itself.
wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1 || true
exec xvfb-run -a -s "-screen 0 1280x1024x24" wine "$name"
