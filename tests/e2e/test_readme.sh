#!/usr/bin/env bash
# End to end: every command block of README.md works as written. The blocks are read from the README
# itself and each one is run, line by line as a shell would (the `make run` lines without a display, in
# this test's own prefix and floppies; the Wine installation with HOME in this test's folder), or, where
# it cannot run here, checked against what it names (make test: the command CI runs; the kvtool
# synopses: kvtool's own usage; MSYS2: Windows only, said so), and its layout table names every folder. A block the table below does not know
# fails the test, so that a new block comes with its check. `make dist` writes dist/ as it says.
set -u
source "$(dirname "$0")/lib.sh"
E2E_NAME=readme
E2E_WORK=$E2E_ROOT/build/e2e/readme
RUN_PREFIX=$E2E_WORK/run-prefix
RUN_PID=
BLOCK_PID=
cleanup() {
  local rc=$?
  [ -n "$RUN_PID" ] && kill -- -"$RUN_PID" 2>/dev/null
  [ -n "$BLOCK_PID" ] && kill -- -"$BLOCK_PID" 2>/dev/null
  for p in "$RUN_PREFIX" "$E2E_WORK/home/.wine-kelvane"; do
    WINEPREFIX=$p wineserver -k >/dev/null 2>&1
    WINEPREFIX=$p timeout 20 wineserver -w >/dev/null 2>&1
  done
  for m in "$E2E_WORK"/floppies/disk-*; do mountpoint -q "$m" 2>/dev/null && umount -l "$m"; done
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null
  [ $rc -eq 0 ] && e2e_drop_prefix "$RUN_PREFIX" "$E2E_WORK/home/.wine-kelvane"
  exit $rc
}
trap cleanup EXIT
for m in "$E2E_WORK"/floppies/disk-*; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
rm -rf "$E2E_WORK"
mkdir -p "$E2E_WORK/blocks" "$E2E_WORK/boxes" "$E2E_ARTIFACTS"
E2E_CLICKER=$(e2e_find_exe boxclicker.exe) || exit 1
KVTOOL=$(e2e_find_exe kvtool.exe) || exit 1
# A make started from here is not a part of the make that may run this test.
unset MAKEFLAGS MFLAGS MAKELEVEL

# The layout table names every folder of the tree.
for folder in $(git -C "$E2E_ROOT" ls-files | sed -n 's|^\([^/]*\)/.*|\1|p' | sort -u); do
  grep -q "^| \`$folder/\` |" "$E2E_ROOT/README.md" || e2e_fail "the README's layout table does not list $folder/"
done

# The blocks, each into blocks/N (its lines) and blocks/N.line (where it starts in the README).
awk -v out="$E2E_WORK/blocks" '
  /^```/ { if (open) { open = 0; close(file) } else { open = 1; n++; file = out "/" n; print NR > (file ".line"); close(file ".line"); printf "" > file } next }
  open { print >> file }' "$E2E_ROOT/README.md"
blocks=$(find "$E2E_WORK/blocks" -name '[0-9]*' ! -name '*.line' | wc -l)
[ "$blocks" -gt 0 ] || e2e_fail "no command block found in README.md"

# Waits for the main window of a `make run` line started by run_line, on the display it says.
wait_main_window() {
  local deadline=$((SECONDS + 480))
  until [ -s "$E2E_WORK/display" ]; do
    kill -0 "$RUN_PID" 2>/dev/null || e2e_fail "[$1] ended before it made a display: $(cat "$E2E_WORK/run.log")"
    [ $SECONDS -lt $deadline ] || e2e_fail "[$1] made no display: $(cat "$E2E_WORK/run.log")"
    sleep 0.2
  done
  DISPLAY=$(cat "$E2E_WORK/display")
  export DISPLAY WINEPREFIX=$RUN_PREFIX
  until xdotool search --onlyvisible --name '^Kelvane$' >/dev/null 2>&1; do
    kill -0 "$RUN_PID" 2>/dev/null || e2e_fail "[$1] ended before the main window came: $(cat "$E2E_WORK/run.log")"
    [ $SECONDS -lt $deadline ] || e2e_fail "[$1]: no window Kelvane: $(cat "$E2E_WORK/run.log")"
    sleep 0.2
  done
}

# Runs one `make run ...` line of the README from the top folder, without a display, in this
# test's prefix, floppies and distribution; waits for the window and for the text EXPECTED (an
# extended regex) in it, closes it, and checks that the line ends with status 0.
run_line() {
  local line=$1 expected=$2
  e2e_log "running: $line"
  rm -f "$E2E_WORK/display"
  (
    cd "$E2E_ROOT" || exit 1
    exec setsid env -u DISPLAY -u FLOPPY -u FILES KELVANE_RUN_PREFIX="$RUN_PREFIX" \
      KELVANE_FLOPPIES="$E2E_WORK/floppies" KELVANE_DIST="$E2E_WORK/dist" \
      KELVANE_RUN_DISPLAY_FILE="$E2E_WORK/display" bash -c "$line" </dev/null >"$E2E_WORK/run.log" 2>&1
  ) &
  RUN_PID=$!
  wait_main_window "$line"
  no_box() { return 1; }
  E2E_BOX=0
  rm -rf "$E2E_WORK/boxes"
  mkdir -p "$E2E_WORK/boxes"
  e2e_handle_boxes no_box "$expected" 60 Kelvane
  e2e_clicker close Kelvane
  local status=0
  wait "$RUN_PID" || status=$?
  RUN_PID=
  [ $status -eq 0 ] || e2e_fail "[$line] ended with status $status: $(cat "$E2E_WORK/run.log")"
}

# The first block: make run, and make test, which is what CI runs (.ci/run).
block_two_commands() {
  local line
  while IFS= read -r line; do
    case $line in
      "make run "*) run_line "$line" 'Kelvane' ;;
      "make test "*) grep -qx 'make test' "$E2E_ROOT/.ci/run" || e2e_fail "CI does not run make test" ;;
      *) e2e_fail "README block at line $2: no check for the line \"$line\"" ;;
    esac
  done <"$1"
}

# make run FLOPPY=/media/floppy: the same line with a folder of this test for the floppy's mount point.
block_floppy() {
  local line
  line=$(cat "$1")
  mkdir -p "$E2E_WORK/media floppy"
  printf 'une disquette\n' >"$E2E_WORK/media floppy/lue.txt"
  run_line "${line//\/media\/floppy/\"$E2E_WORK/media floppy\"}" 'Kelvane'
  grep -qF "drive A: is $E2E_WORK/media floppy (no floppy changer" "$E2E_WORK/run.log" ||
    e2e_fail "make run FLOPPY= does not make that folder drive A:: $(cat "$E2E_WORK/run.log")"
}

# make run FILES="rapport.pdf photos.zip", as written: neither file is there, and the program says so.
block_files() {
  run_line "$(cat "$1")" 'rapport\.pdf.*impossible d.ouvrir'
  grep -q "rapport.pdf does not exist: the program will say so" "$E2E_WORK/run.log" ||
    e2e_fail "make run FILES= did not take rapport.pdf: $(cat "$E2E_WORK/run.log")"
}

# The installation under Wine, the block run whole by bash from the top folder, HOME in this test's
# folder; the installer is answered as a user would, then the installed program is closed.
block_wine_install() {
  mkdir -p "$E2E_WORK/home"
  [ -n "$E2E_XVFB_PID" ] || e2e_start_display
  e2e_log "running the Wine installation block"
  (
    cd "$E2E_ROOT" || exit 1
    exec setsid env -u WINEPREFIX HOME="$E2E_WORK/home" bash -e "$1" </dev/null >"$E2E_WORK/install-block.log" 2>&1
  ) &
  BLOCK_PID=$!
  export WINEPREFIX=$E2E_WORK/home/.wine-kelvane
  local deadline=$((SECONDS + 480))
  until xdotool search --onlyvisible --name '^Installation$' >/dev/null 2>&1; do
    kill -0 "$BLOCK_PID" 2>/dev/null || e2e_fail "the block ended before the installer came: $(cat "$E2E_WORK/install-block.log")"
    [ $SECONDS -lt $deadline ] || e2e_fail "no installer window: $(cat "$E2E_WORK/install-block.log")"
    sleep 0.2
  done
  e2e_clicker click Installation Installer || e2e_clicker click Installation Install || e2e_fail "no install button"
  E2E_BOX=0
  e2e_handle_boxes false 'Installation (terminée|finished)' 120 Installation
  e2e_clicker click Installation Quitter || e2e_clicker click Installation Quit || e2e_fail "no quit button"
  until xdotool search --onlyvisible --name '^Kelvane$' >/dev/null 2>&1; do
    kill -0 "$BLOCK_PID" 2>/dev/null || e2e_fail "the installed program did not start: $(cat "$E2E_WORK/install-block.log")"
    [ $SECONDS -lt $deadline ] || e2e_fail "no window of the installed program: $(cat "$E2E_WORK/install-block.log")"
    sleep 0.2
  done
  e2e_clicker close Kelvane
  local status=0
  wait "$BLOCK_PID" || status=$?
  BLOCK_PID=
  [ $status -eq 0 ] || e2e_fail "the Wine installation block ended with status $status: $(cat "$E2E_WORK/install-block.log")"
  [ -f "$WINEPREFIX/drive_c/Program Files/Kelvane/Kelvane.exe" ] || e2e_fail "not installed in C:\\Program Files\\Kelvane"
}

# The kvtool synopses: each is one of kvtool's usage lines, and kvtool has no command the block lacks.
block_kvtool() {
  local usage listed
  [ -n "$E2E_XVFB_PID" ] || e2e_start_display
  export WINEPREFIX=$RUN_PREFIX
  usage=$(timeout 60 wine "$KVTOOL" --help 2>/dev/null | tr -d '\r' | sed -n 's/^  \(kvtool [a-z-]* .*\)$/\1/p')
  # The same lines, in any order (the order of registration is the linker's).
  usage=$(sort <<<"$usage")
  listed=$(sed 's/[[:space:]]*$//' "$1" | sort)
  [ -n "$usage" ] || e2e_fail "kvtool --help printed no command"
  [ "$listed" = "$usage" ] || e2e_fail "the README's kvtool list differs from kvtool --help:
$(diff <(echo "$listed") <(echo "$usage"))"
}

checked=0
for n in $(seq 1 "$blocks"); do
  f=$E2E_WORK/blocks/$n
  at=$(cat "$f.line")
  first=$(head -n 1 "$f")
  case $first in
    "make run     #"*) block_two_commands "$f" "$at" ;;
    "make run FLOPPY="*) block_floppy "$f" ;;
    "make run FILES="*) block_files "$f" ;;
    "make dist") block_wine_install "$f" ;;
    "kvtool compress "*) block_kvtool "$f" ;;
    "pacman -S "*) e2e_log "README line $at: the MSYS2 block builds on Windows, not here" ;;
    *) e2e_fail "README block at line $at (\"$first\") has no check in tests/e2e/test_readme.sh" ;;
  esac
  checked=$((checked + 1))
done
e2e_log "passed: $checked blocks of README.md"
