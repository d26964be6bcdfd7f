#!/usr/bin/env bash
# Starts Kelvane under Wine: builds the win32 build and dist/ when needed, prepares the
# prefix build/wineprefix-run with drive A: mapped to a floppy folder, then runs the
# program from dist/. Packages are installed by `make deps` beforehand.
#   FLOPPY        folder or mount point that is drive A: (a USB floppy drive's mount point,
#                 /media/floppy); default: build/floppy, a 1474560-byte tmpfs when root may
#                 mount one, else a plain folder
#   FILES         files handed to the program as its arguments, as files dropped on its icon
#                 (space-separated; relative to the folder make was started in)
#   KELVANE_BUILD, KELVANE_DIST, KELVANE_RUN_PREFIX   the win32 build, dist/ and prefix folders
#   KELVANE_RUN_DISPLAY_FILE   when no DISPLAY is set, the virtual display's name is written there
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_BUILD:-$root/build/win32}
dist=${KELVANE_DIST:-$root/dist}
floppy=${FLOPPY:-}
files=${FILES:-}
export WINEPREFIX=${KELVANE_RUN_PREFIX:-$root/build/wineprefix-run}
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET and no HTML engine downloads: the prefix is made without asking.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

say() { echo "run: $*"; }

# Paths of FILES, made absolute before anything changes the current folder.
args=()
for f in $files; do
  [ -e "$f" ] || say "$f does not exist: the program will say so"
  args+=("$(realpath -m -- "$f")")
done

# 1. The program and its distribution folder.
say "building the win32 build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
targets=kelvane
grep -q '^kv_help:' <(cmake --build "$build" --target help 2>/dev/null | sed 's/^\.\.\. //; s/ .*//; s/$/:/') && targets="kelvane kv_help"
cmake --build "$build" -j "$(nproc)" --target $targets >/dev/null
KELVANE_BUILD=$build KELVANE_DIST=$dist bash "$root/tools/make-dist.sh" >/dev/null
exe=$(find "$dist" -maxdepth 1 -iname '*.exe' | head -n 1)
[ -n "$exe" ] || { say "no program in $dist"; exit 1; }

# 2. The floppy: the folder given, or a tmpfs of exactly one 1.44 MB disk when we may mount, else a plain folder.
if [ -n "$floppy" ]; then
  [ -d "$floppy" ] || { say "FLOPPY=$floppy is not a folder (mount the floppy first)"; exit 1; }
  floppy=$(realpath -- "$floppy")
  [ -w "$floppy" ] || say "$floppy is not writable by $(id -un): the program can read it but not write to it"
  say "drive A: is $floppy"
else
  floppy=$root/build/floppy
  mkdir -p "$floppy"
  if mountpoint -q "$floppy"; then
    say "drive A: is the floppy-sized tmpfs already mounted at $floppy"
  elif [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1474560 tmpfs "$floppy" 2>/dev/null; then
    say "drive A: is a 1474560-byte tmpfs mounted at $floppy (make clean unmounts it)"
  else
    say "drive A: is the plain folder $floppy (no floppy-sized mount here: its free space is the disk's)"
  fi
fi

# 3. A display: the user's, or a virtual one nobody sees. It is there before any Wine
# program runs, so that the prefix's desktop, started by the first one, belongs to it.
xvfb_pid=
stop_display() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_display EXIT
if [ -z "${DISPLAY:-}" ]; then
  dfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  n=
  for _ in $(seq 1 100); do
    n=$(tr -dc '0-9' <"$dfile")
    [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$dfile"
  [ -n "$n" ] && kill -0 "$xvfb_pid" 2>/dev/null || { say "no virtual display could be started (Xvfb)"; exit 1; }
  export DISPLAY=:$n
  [ -z "${KELVANE_RUN_DISPLAY_FILE:-}" ] || echo "$DISPLAY" >"$KELVANE_RUN_DISPLAY_FILE"
  say "no DISPLAY is set: Kelvane runs on the virtual display $DISPLAY, which nobody sees"
  say "  (a screenshot: DISPLAY=$DISPLAY import -window root shot.png; set DISPLAY to see the window)"
fi

# 4. The Wine prefix, made once. A server left from an earlier run may hold a desktop
# on a display that is gone: it is stopped first.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX (once, about a minute)"
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || true
fi
bash "$root/tools/wine-fonts.sh" "$WINEPREFIX"
mkdir -p "$WINEPREFIX/dosdevices"
ln -sfn "$floppy" "$WINEPREFIX/dosdevices/a:"
wine reg add 'HKLM\Software\Wine\Drives' /v 'a:' /d floppy /f >/dev/null 2>&1 || true
name=$(basename "$exe")
if [ -n "$xvfb_pid" ]; then
  # Without a window manager Wine draws the window frames itself.
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1 || true
fi
say "c:\\windows\\temp (the first destination folder, and the work archive kelvane.gz) is $WINEPREFIX/drive_c/windows/temp"

# 5. The program, with FILES as its arguments in Windows form.
winargs=()
for a in ${args[@]+"${args[@]}"}; do
  winargs+=("$(winepath -w "$a" 2>/dev/null)")
done
cd "$dist"
say "starting $name${winargs[*]+ ${winargs[*]}}"
status=0
wine "$name" ${winargs[@]+"${winargs[@]}"} || status=$?
exit $status
