# Shared steps of the end-to-end scripts: an X display, the Wine prefix, the box clicker,
# waiting on a window's texts, screenshots and the clean-up. Sourced by test_*.sh.
# shellcheck shell=bash
#
# A test calls e2e_init <name> first; everything it starts is stopped by the EXIT trap.
# Message boxes are answered by a handler function of the test:
#   e2e_handle_boxes <handler> <regex> <seconds> <caption>
# calls "<handler> <caption> <text>" for each new box (the handler echoes the button
# id to press) until the texts of the window <caption> match <regex>.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_BUILD=${KELVANE_BUILD:-$E2E_ROOT/build/win32}
E2E_ARTIFACTS=${KELVANE_ARTIFACTS:-$E2E_ROOT/build/artifacts}
export WINEPREFIX=${KELVANE_E2E_PREFIX:-$E2E_ROOT/build/wineprefix-e2e}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
E2E_PIDS=()
E2E_MOUNTS=()
E2E_XVFB_PID=
E2E_BOX=0
E2E_NAME=

e2e_log() { echo "[$E2E_NAME $(date +%H:%M:%S)] $*"; }

# Windows path of a Unix path (Wine's Z: drive is the Unix root).
e2e_winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

e2e_find_exe() {
  local f
  f=$(find "$E2E_BUILD" -name "$1" -type f 2>/dev/null | head -n 1)
  [ -n "$f" ] || e2e_fail "$1 not found under $E2E_BUILD (build the win32 target first)"
  echo "$f"
}

e2e_clicker() { timeout 30 wine "$E2E_CLICKER" "$@"; }

# Texts of every child window of the window <caption>, in UTF-8.
e2e_texts() { e2e_clicker texts "$1" 2>/dev/null | iconv -c -f CP1252 -t UTF-8 | tr -d '\r'; }
# The same texts read in UTF-16 from the windows: a name outside the system code page comes whole.
e2e_utf8texts() { e2e_clicker utf8texts "$1" 2>/dev/null | tr -d '\r'; }

e2e_fail() {
  echo "E2E FAILURE ($E2E_NAME): $*" >&2
  if [ -n "${E2E_CLICKER:-}" ]; then
    local t
    t=$(e2e_texts "${E2E_MAIN_CAPTION:-Kelvane}")
    if [ -n "$t" ]; then
      echo "----- texts of the window ${E2E_MAIN_CAPTION:-Kelvane} (the console memo is the longest) -----" >&2
      echo "$t" >&2
    fi
    if [ -n "${E2E_WORK:-}" ] && [ -f "$E2E_WORK/clicker.log" ]; then
      echo "----- message boxes seen -----" >&2
      iconv -f CP1252 -t UTF-8 "$E2E_WORK/clicker.log" >&2
    fi
  fi
  [ -n "${E2E_DISPLAY_UP:-}" ] && e2e_screenshot "failure-$E2E_NAME" >/dev/null 2>&1
  exit 1
}

e2e_cleanup() {
  local rc=$?
  [ -n "${E2E_WORK:-}" ] && touch "$E2E_WORK/boxes/stop" 2>/dev/null
  # The box watcher sees the stop file and ends; Wine is stopped after it.
  if [ -n "${E2E_CLICKER_PID:-}" ]; then
    for _ in $(seq 1 50); do
      kill -0 "$E2E_CLICKER_PID" 2>/dev/null || break
      sleep 0.1
    done
  fi
  wineserver -k >/dev/null 2>&1
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null
  timeout 20 wineserver -w >/dev/null 2>&1
  # A mount still busy for a moment is tried again, then let go lazily.
  for m in "${E2E_MOUNTS[@]}"; do
    for _ in 1 2 3 4 5; do
      umount "$m" 2>/dev/null && break
      sleep 0.3
    done
    mountpoint -q "$m" 2>/dev/null && umount -l "$m" 2>/dev/null
  done
  # A prefix made afresh for this run is not needed again: once the test passed it is removed (about
  # 600 MB each); a failed test keeps it for a look.
  [ $rc -eq 0 ] && [ -n "${KELVANE_E2E_FRESH:-}" ] && e2e_drop_prefix "$WINEPREFIX"
  exit $rc
}

# Removes Wine prefixes after a test that passed, once the caller has waited for their servers to
# end: each prefix is about 600 MB, and a whole run would otherwise keep eight of them.
e2e_drop_prefix() {
  local p
  for p in "$@"; do
    [ -f "$p/system.reg" ] && rm -rf "$p"
  done
}

e2e_start_display() {
  # Xvfb picks a free display itself and writes its number.
  rm -f "$E2E_WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$E2E_WORK/display" >/dev/null 2>&1 &
  E2E_XVFB_PID=$!
  local n=
  for _ in $(seq 1 100); do
    n=$(tr -dc '0-9' <"$E2E_WORK/display" 2>/dev/null)
    [ -n "$n" ] && [ -e /tmp/.X11-unix/X$n ] && break
    kill -0 $E2E_XVFB_PID 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$n" ] && kill -0 $E2E_XVFB_PID 2>/dev/null; then
    export DISPLAY=:$n
    E2E_DISPLAY_UP=1
    return 0
  fi
  e2e_fail "no X display could be started (Xvfb)"
}

e2e_prepare_prefix() {
  if [ -n "${KELVANE_E2E_FRESH:-}" ]; then rm -rf "$WINEPREFIX"; fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    e2e_log "making the Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    timeout 240 wineboot -i >/dev/null 2>&1 || e2e_fail "wineboot could not make $WINEPREFIX"
  fi
  wineserver -p >/dev/null 2>&1
  # The symbols of the window frames' buttons come from Marlett (package fonts-wine).
  bash "$E2E_ROOT/tools/wine-fonts.sh" "$WINEPREFIX"
  # Windows drawn in one virtual desktop, with their frames, as on a Windows screen.
  timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  # Every test starts with drive A: as the program's floppy drive: a folder of floppy images that an
  # earlier test chose (the program keeps that choice in the registry) would take its place.
  timeout 60 wine reg delete 'HKCU\Software\varnix\Kelvane' /v DossierImages /f >/dev/null 2>&1
  # A desktop already running (made by wineboot) keeps its old mode: start anew.
  wineserver -k >/dev/null 2>&1
  timeout 20 wineserver -w >/dev/null 2>&1
  wineserver -p >/dev/null 2>&1
}

e2e_init() {
  E2E_NAME=$1
  E2E_WORK=$E2E_ROOT/build/e2e/$E2E_NAME
  trap e2e_cleanup EXIT
  for m in $(awk -v w="$E2E_WORK/" 'index($2, w) == 1 { print $2 }' /proc/mounts 2>/dev/null); do
    umount "$m" 2>/dev/null
  done
  rm -rf "$E2E_WORK"
  mkdir -p "$E2E_WORK/boxes" "$E2E_ARTIFACTS"
  E2E_CLICKER=$(e2e_find_exe boxclicker.exe) || exit 1
  e2e_start_display
  e2e_prepare_prefix
}

# Points drive A: of the prefix at a folder (the floppy "in the drive").
e2e_insert_floppy() {
  ln -sfn "$1" "$WINEPREFIX/dosdevices/a:"
}

# A box handler's answer to a prompt for floppy N: that floppy of the test goes
# into drive A: and the prompt's OK (1) is pressed; a floppy the test has not
# made fails the handler.
e2e_answer_floppy() {
  [ -d "$E2E_WORK/floppy$1" ] || return 1
  e2e_insert_floppy "$E2E_WORK/floppy$1"
  echo 1
}

# The console's line (a pattern) for donnees.bin written onto PIECES floppies:
# 3, or 1 when the floppies are plain folders.
e2e_written_donnees() {
  if [ "$1" -eq 3 ]; then
    echo 'donnees\.bin Compression Ecriture \.1 \.2 \.3 ok'
  else
    echo 'donnees\.bin Compression Ecriture ok'
  fi
}

# Makes a floppy: a 1474560-byte tmpfs mount when root, else (or with
# KELVANE_E2E_NO_TMPFS set) a plain folder; returns 1 for a plain folder.
e2e_make_floppy() {
  mkdir -p "$1"
  [ -z "${KELVANE_E2E_NO_TMPFS:-}" ] || return 1
  if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1474560,mode=0777 tmpfs "$1" 2>/dev/null; then
    E2E_MOUNTS+=("$1")
    return 0
  fi
  return 1
}

# Floppies 1..N (floppy<n> under $E2E_WORK), drive A: holding the first;
# returns 1 when any of them is a plain folder (see e2e_make_floppy).
e2e_make_floppies() {
  local n all=0
  for n in $(seq 1 "$1"); do
    e2e_make_floppy "$E2E_WORK/floppy$n" || all=1
  done
  e2e_insert_floppy "$E2E_WORK/floppy1"
  return $all
}

# The 3 MB file the floppy tests write: random bytes, so that it does not compress.
# Sets SOURCE to $E2E_WORK/source/donnees.bin.
e2e_make_source() {
  mkdir -p "$E2E_WORK/source"
  SOURCE=$E2E_WORK/source/donnees.bin
  head -c 3000000 /dev/urandom >"$SOURCE"
}

# The distribution of `make dist` made into DIST=$E2E_WORK/dist.
e2e_make_dist() {
  DIST=$E2E_WORK/dist
  KELVANE_BUILD=$E2E_BUILD KELVANE_DIST=$DIST bash "$E2E_ROOT/tools/make-dist.sh" >"$E2E_WORK/make-dist.log" 2>&1 ||
    e2e_fail "make-dist failed: $(cat "$E2E_WORK/make-dist.log")"
}

# The user's language: French, so that the windows open in French.
e2e_french_user() {
  timeout 60 wine reg add 'HKCU\Control Panel\International' /v sLanguage /d FRA /f >/dev/null 2>&1
}

# A key of the registry's 32-bit view (the program is 32-bit): its values, or whether it is there.
reg32() { timeout 60 wine reg query "$1" /reg:32 2>/dev/null | tr -d '\r'; }
reg32_exists() { timeout 60 wine reg query "$1" /reg:32 >/dev/null 2>&1; }

e2e_start_clicker() {
  wine "$E2E_CLICKER" watch "$(e2e_winpath "$E2E_WORK/boxes")" >"$E2E_WORK/clicker.log" 2>&1 &
  E2E_CLICKER_PID=$!
  E2E_PIDS+=($!)
}

# Starts a Windows program in the background; its output goes to $E2E_WORK/<name>.log.
e2e_start() {
  local name=$1
  shift
  wine "$@" >"$E2E_WORK/$name.log" 2>&1 &
  E2E_PIDS+=($!)
  # shellcheck disable=SC2034  # read by the tests that source this file
  E2E_LAST_PID=$!
}

e2e_wait_window() {
  e2e_clicker wait "$1" "$2" || e2e_fail "the window \"$1\" did not appear within $2 s"
}

e2e_handle_boxes() {
  local handler=$1 regex=$2 seconds=$3 caption=$4
  local deadline=$(( $(date +%s) + seconds ))
  local next f boxcaption boxtext answer
  while :; do
    next=$((E2E_BOX + 1))
    f=$E2E_WORK/boxes/box-$next.txt
    if [ -f "$f" ]; then
      E2E_BOX=$next
      boxcaption=$(iconv -f CP1252 -t UTF-8 "$f" | sed -n 's/^caption=//p')
      boxtext=$(iconv -f CP1252 -t UTF-8 "$f" | sed -n 's/^text=//p')
      e2e_log "box $next: [$boxcaption] $boxtext"
      answer=$("$handler" "$boxcaption" "$boxtext") || e2e_fail "unexpected message box [$boxcaption] \"$boxtext\""
      echo "$answer" >"$E2E_WORK/boxes/answer-$next.txt"
      continue
    fi
    if e2e_texts "$caption" | grep -qE "$regex"; then
      return 0
    fi
    [ "$(date +%s)" -lt "$deadline" ] || e2e_fail "\"$regex\" did not appear in the window \"$caption\" within $seconds s"
    sleep 0.3
  done
}

# Screenshot of the whole screen, and of one window when a caption is given:
# $E2E_ARTIFACTS/<name>.png (and <name>-screen.png for the whole screen).
e2e_screenshot() {
  local name=$1 caption=${2:-} geometry
  # The window has painted what it shows before the screen is taken.
  [ -z "$caption" ] || e2e_clicker settle "$caption" >/dev/null 2>&1 || e2e_log "$caption did not settle"
  import -window root "$E2E_ARTIFACTS/$name-screen.png" 2>/dev/null || return 1
  if [ -n "$caption" ]; then
    geometry=$(e2e_clicker rect "$caption" 2>/dev/null | tr -d '\r')
    if [ -n "$geometry" ]; then
      convert "$E2E_ARTIFACTS/$name-screen.png" -crop "$geometry" +repage "$E2E_ARTIFACTS/$name.png"
    fi
  fi
  e2e_log "screenshot $E2E_ARTIFACTS/$name.png"
}
