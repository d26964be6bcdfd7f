#!/usr/bin/env bash
# Starts Kelvane under Wine: builds the program and dist/ when needed, prepares the prefix
# build/wineprefix-run with drive A: on a floppy, then runs the program from dist/, with a floppy
# changer in this terminal. Packages are installed by `make deps` beforehand.
#   FLOPPY        folder or mount point that is drive A: (a USB floppy drive's mount point,
#                 /media/floppy); the changer is then off. Default: the floppies
#                 build/floppies/disk-1, disk-2, ... (each a 1474560-byte tmpfs when root may
#                 mount one, else a plain folder), changed from this terminal while the program runs
#   FILES         files handed to the program as its arguments, as files dropped on its icon:
#                 one path a line, or on one line separated by spaces, a path with spaces quoted
#                 ("my file.pdf" or 'my file.pdf'); relative to the folder make was started in
#   KELVANE_BUILD, KELVANE_DIST, KELVANE_RUN_PREFIX, KELVANE_FLOPPIES   the win32 build, dist/,
#                 prefix and floppies folders
#   KELVANE_RUN_DISPLAY_FILE   when no DISPLAY is set, the virtual display's name is written there
# Keys of the changer (read from standard input, one key a command, no Enter needed):
#   n  a new blank floppy in the drive      1-9  that floppy in the drive
#   f  a floppy by its number (then Enter)  l    the floppies and what each holds   h  these keys
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_BUILD:-$root/build/win32}
dist=${KELVANE_DIST:-$root/dist}
floppy=${FLOPPY:-}
floppies=${KELVANE_FLOPPIES:-$root/build/floppies}
files=${FILES:-}
export WINEPREFIX=${KELVANE_RUN_PREFIX:-$root/build/wineprefix-run}
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET and no HTML engine downloads: the prefix is made without asking.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

say() { echo "run: $*"; }

# 0. One make run per prefix: a second one would stop the first one's Wine in the middle of
# its work. The lock is held until this script ends; its file names the run that holds it.
lock=$WINEPREFIX.run-lock
mkdir -p "$(dirname "$lock")"
exec 9>>"$lock"
if ! flock -n 9; then
  say "another make run is running: $(cat "$lock" 2>/dev/null || echo "it holds $lock")"
  say "close its window first (that ends it), or give this one its own prefix: KELVANE_RUN_PREFIX=folder"
  exit 1
fi
describe_run() { echo "pid $$, started $(date '+%F %T'), prefix $WINEPREFIX${1:+, $1}" >"$lock"; }
describe_run
# The programs started from here do not get the lock's descriptor: a Wine server or a display
# outliving this script would hold the lock after it.
wine() { command wine "$@" 9>&-; }
wineserver() { command wineserver "$@" 9>&-; }
wineboot() { command wineboot "$@" 9>&-; }
Xvfb() { command Xvfb "$@" 9>&-; }

# Paths of FILES, made absolute before anything changes the current folder: one a line when
# FILES has several lines, else split as a shell splits words, with quotes and backslashes
# (read by xargs: nothing in FILES is run or expanded).
args=()
if [ -n "$files" ]; then
  if [[ "$files" == *$'\n'* ]]; then
    mapfile -t paths <<<"$files"
  else
    split=$(printf '%s\n' "$files" | xargs printf '%s\n') ||
      { say "FILES cannot be read: $files (an unclosed quote?)"; exit 1; }
    mapfile -t paths <<<"$split"
  fi
  for f in "${paths[@]}"; do
    [ -n "$f" ] || continue
    [ -e "$f" ] || say "$f does not exist: the program will say so"
    args+=("$(realpath -m -- "$f")")
  done
fi

# 1. The program and its distribution folder.
if [ ! -f "$build/CMakeCache.txt" ]; then
  say "first build: the win32 program and its help file in $build, with $(nproc) processes;"
  say "  it takes one to five minutes, by the machine (later runs build only what changed)"
else
  say "building the win32 program in $build (only what changed)"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelvane kv_help >/dev/null
KELVANE_BUILD=$build KELVANE_DIST=$dist bash "$root/tools/make-dist.sh" >/dev/null
exe=$(find "$dist" -maxdepth 1 -iname '*.exe' | head -n 1)
[ -n "$exe" ] || { say "no program in $dist"; exit 1; }

# 2. Drive A:: the folder given, or the floppies of the changer.
# A floppy: a tmpfs of exactly one 1.44 MB disk when we may mount, else a plain folder.
make_floppy() {
  local dir=$floppies/disk-$1
  mkdir -p "$dir"
  mountpoint -q "$dir" && return 0
  if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1474560 tmpfs "$dir" 2>/dev/null; then return 0; fi
  plain=1
}
# The numbers of the floppies there are, in order.
floppy_numbers() {
  local d
  for d in "$floppies"/disk-*; do
    [ -d "$d" ] || continue
    d=${d##*/disk-}
    [[ "$d" =~ ^[0-9]+$ ]] && echo "$d"
  done | sort -n
}
# What floppy N holds: its files and their sizes, or "blank"; then its free space.
floppy_contents() {
  local dir=$floppies/disk-$1 list
  list=$(find "$dir" -mindepth 1 -maxdepth 1 -printf '%f (%s bytes), ' 2>/dev/null | sed 's/, $//')
  echo "${list:-blank}; $(df -B1 --output=avail "$dir" 2>/dev/null | tail -n 1 | tr -d ' ') bytes free"
}
# Puts floppy N into the drive: drive A: of the prefix points at it, as Wine reads the link
# at every path it opens.
insert_floppy() {
  ln -sfn "$floppies/disk-$1" "$WINEPREFIX/dosdevices/a:"
  in_drive=$1
  say "drive A: holds floppy $1 ($floppies/disk-$1: $(floppy_contents "$1"))"
}
list_floppies() {
  local n mark
  say "the floppies ($floppies):"
  for n in $(floppy_numbers); do
    mark=" "
    [ "$n" = "$in_drive" ] && mark="*"
    echo "  $mark $n: $(floppy_contents "$n")"
  done
  echo "  (* is in drive A:)"
}
changer_keys() {
  say "floppy changer, keys in this terminal while the program runs:"
  say "  n: a new blank floppy   1-9: floppy N   f: floppy by number   l: the floppies   h: these keys"
}
changer_key() {
  local n
  case $1 in
    n)
      n=$(( $(floppy_numbers | tail -n 1) + 1 ))
      make_floppy "$n"
      insert_floppy "$n"
      ;;
    [1-9] | f)
      n=$1
      if [ "$n" = f ]; then
        printf 'run: floppy number: '
        read -r n || return 0
      fi
      if [[ "$n" =~ ^[0-9]+$ ]] && [ -d "$floppies/disk-$n" ]; then
        insert_floppy "$n"
      else
        say "there is no floppy $n (n makes a new blank one); drive A: still holds floppy $in_drive"
      fi
      ;;
    l) list_floppies ;;
    h | '?') changer_keys ;;
    '' | $'\n' | $'\r' | ' ') ;;
    *) say "key $1 does nothing (h: the keys)" ;;
  esac
}

in_drive=
plain=0
if [ -n "$floppy" ]; then
  [ -d "$floppy" ] || { say "FLOPPY=$floppy is not a folder (mount the floppy first)"; exit 1; }
  floppy=$(realpath -- "$floppy")
  [ -w "$floppy" ] || say "$floppy is not writable by $(id -un): the program can read it but not write to it"
  say "drive A: is $floppy (no floppy changer: floppies are changed by your desktop)"
else
  mkdir -p "$floppies"
  [ -n "$(floppy_numbers)" ] || make_floppy 1
  for n in $(floppy_numbers); do make_floppy "$n"; done
  if [ $plain -eq 1 ]; then
    say "the floppies are plain folders (no floppy-sized mount here: their free space is the disk's)"
  else
    say "the floppies are 1474560-byte tmpfs mounts in $floppies (make clean unmounts them)"
  fi
fi

# 3. A display: the user's, or a virtual one nobody sees. It is there before any Wine
# program runs, so that the prefix's desktop, started by the first one, belongs to it.
xvfb_pid=
program_pid=
stop() {
  [ -z "$program_pid" ] || ! kill -0 "$program_pid" 2>/dev/null || wineserver -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM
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
  say "  (a screenshot: DISPLAY=$DISPLAY import -window root shot.png;"
  say "   OK of a prompt, from another terminal: DISPLAY=$DISPLAY xdotool key Return)"
fi
describe_run "display $DISPLAY"

# 4. The Wine prefix, made once. A server left from an earlier run (none is running: the lock
# says so) may hold a desktop on a display that is gone: it is stopped first.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
if [ -f "$WINEPREFIX/system.reg" ] && [ ! -e "$WINEPREFIX/dosdevices/c:" ]; then
  say "the Wine prefix $WINEPREFIX was left half made (no drive C:): it is made again"
  rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX (once, about a minute)"
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || true
fi
bash "$root/tools/wine-fonts.sh" "$WINEPREFIX"
mkdir -p "$WINEPREFIX/dosdevices"
if [ -n "$floppy" ]; then
  ln -sfn "$floppy" "$WINEPREFIX/dosdevices/a:"
else
  insert_floppy "$(floppy_numbers | head -n 1)"
fi
wine reg add 'HKLM\Software\Wine\Drives' /v 'a:' /d floppy /f >/dev/null 2>&1 || true
name=$(basename "$exe")
if [ -n "$xvfb_pid" ]; then
  # Without a window manager Wine draws the window frames itself.
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1 || true
fi
say "c:\\windows\\temp (the first destination folder, and the work archive kelvane.gz) is $WINEPREFIX/drive_c/windows/temp"

# 5. The program, with FILES as its arguments in Windows form. Closing its window ends make run.
winargs=()
for a in ${args[@]+"${args[@]}"}; do
  winargs+=("$(winepath -w "$a" 2>/dev/null)")
done
cd "$dist"
say "starting $name${winargs[*]+ ${winargs[*]}}"
wine "$name" ${winargs[@]+"${winargs[@]}"} </dev/null &
program_pid=$!
if [ -z "$floppy" ]; then
  changer_keys
  # One key at a time, until the program ends or standard input does (then the changer is off).
  while kill -0 "$program_pid" 2>/dev/null; do
    key=
    if IFS= read -rsn1 -t 1 key; then
      changer_key "$key"
    elif [ $? -le 128 ]; then
      say "standard input ended: no more floppy changes from here"
      break
    fi
  done
fi
status=0
wait "$program_pid" || status=$?
program_pid=
exit $status
