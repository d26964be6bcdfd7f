#!/usr/bin/env bash
# End to end: `make run` as a new user starts it on a machine without a display: tools/run.sh, with DISPLAY
# unset, shows the main window on its own virtual display; FLOPPY makes a folder drive A: and FILES hands
# files to the program (one path a line, one with spaces), which writes them there; the prefix has the
# fonts of the window frames' buttons.
set -u
source "$(dirname "$0")/lib.sh"
E2E_NAME=run
E2E_WORK=$E2E_ROOT/build/e2e/run
RUN_PREFIX=$E2E_WORK/prefix
RUN_PID=
cleanup() {
  local rc=$?
  [ -n "$RUN_PID" ] && kill -- -"$RUN_PID" 2>/dev/null
  WINEPREFIX=$RUN_PREFIX wineserver -k >/dev/null 2>&1
  WINEPREFIX=$RUN_PREFIX timeout 20 wineserver -w >/dev/null 2>&1
  [ $rc -eq 0 ] && e2e_drop_prefix "$RUN_PREFIX"
  exit $rc
}
trap cleanup EXIT
rm -rf "$E2E_WORK/dist" "$E2E_WORK/floppy" "$E2E_WORK/display" "$E2E_WORK/run.log"
mkdir -p "$E2E_WORK/floppy" "$E2E_ARTIFACTS"
E2E_CLICKER=$(e2e_find_exe boxclicker.exe) || exit 1
printf 'Une lettre pour la disquette.\n%.0s' $(seq 1 100) >"$E2E_WORK/lettre.txt"
mkdir -p "$E2E_WORK/mes notes"
printf 'Une note.\n' >"$E2E_WORK/mes notes/note du jour.txt"

# The same command as `make run FLOPPY=... FILES=...`, without a display.
(
  cd "$E2E_ROOT" || exit 1
  exec setsid env -u DISPLAY FLOPPY="$E2E_WORK/floppy" FILES="$E2E_WORK/lettre.txt
$E2E_WORK/mes notes/note du jour.txt" \
    KELVANE_DIST="$E2E_WORK/dist" KELVANE_RUN_PREFIX="$RUN_PREFIX" KELVANE_RUN_DISPLAY_FILE="$E2E_WORK/display" \
    bash tools/run.sh >"$E2E_WORK/run.log" 2>&1
) &
RUN_PID=$!
for _ in $(seq 1 600); do
  [ -s "$E2E_WORK/display" ] && break
  kill -0 "$RUN_PID" 2>/dev/null || { cat "$E2E_WORK/run.log" >&2; e2e_fail "tools/run.sh ended before it made a display"; }
  sleep 0.2
done
[ -s "$E2E_WORK/display" ] || e2e_fail "tools/run.sh made no virtual display"
DISPLAY=$(cat "$E2E_WORK/display")
export DISPLAY WINEPREFIX=$RUN_PREFIX
E2E_DISPLAY_UP=1
grep -q "no DISPLAY is set: Kelvane runs on the virtual display $DISPLAY" "$E2E_WORK/run.log" ||
  e2e_fail "run.sh does not say which display it uses: $(cat "$E2E_WORK/run.log")"

# The main window appears, and the file given takes the road of a drop.
e2e_log "waiting for the main window on $DISPLAY"
# Asked again until it answers: while the new prefix is made, Wine's own
# windows come and go, and a window gone in the middle of a search makes
# xdotool fail on an X error (BadWindow) instead of going on.
deadline=$((SECONDS + 240))
until xdotool search --onlyvisible --name '^Kelvane$' >/dev/null 2>&1; do
  kill -0 "$RUN_PID" 2>/dev/null || { cat "$E2E_WORK/run.log" >&2; e2e_fail "tools/run.sh ended before the main window came"; }
  [ $SECONDS -lt $deadline ] || { cat "$E2E_WORK/run.log" >&2; e2e_fail "no window Kelvane on the virtual display"; }
  sleep 0.2
done
no_box() { return 1; }
mkdir -p "$E2E_WORK/boxes"
E2E_BOX=0
e2e_handle_boxes no_box 'note du jour\.txt Compression Ecriture ok' 60 Kelvane
e2e_texts Kelvane | grep -q 'lettre\.txt Compression Ecriture ok' || e2e_fail "lettre.txt, the first line of FILES, was not written"
[ -f "$E2E_WORK/floppy/lettre.txt.gz" ] || e2e_fail "the file was not written into FLOPPY: $(ls -A "$E2E_WORK/floppy")"
gzip -dc <"$E2E_WORK/floppy/lettre.txt.gz" | cmp -s - "$E2E_WORK/lettre.txt" || e2e_fail "a:\\lettre.txt.gz is not the file"
gzip -dc <"$E2E_WORK/floppy/note du jour.txt.gz" | cmp -s - "$E2E_WORK/mes notes/note du jour.txt" ||
  e2e_fail "the second line of FILES, a path with spaces, was not written"
[ -f "$RUN_PREFIX/drive_c/windows/Fonts/marlett.ttf" ] || e2e_fail "the run prefix has no Marlett font"
grep -q "drive A: is $E2E_WORK/floppy" "$E2E_WORK/run.log" || e2e_fail "run.sh does not say that drive A: is FLOPPY"
e2e_screenshot run-headless Kelvane

# Closing the window ends make run.
e2e_clicker close Kelvane
for _ in $(seq 1 150); do
  kill -0 "$RUN_PID" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$RUN_PID" 2>/dev/null && e2e_fail "tools/run.sh did not end with the program"
wait "$RUN_PID" 2>/dev/null
RUN_PID=
e2e_log "passed"
