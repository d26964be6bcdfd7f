#!/usr/bin/env bash
# End to end: the floppy changer of `make run`. tools/run.sh, without a display, is given a file of two
# floppies (by a path with a space, quoted in FILES); at the prompt for floppy 2 the key n of its terminal
# puts a new blank floppy into the drive, OK goes on, and the second piece is written there. The keys l
# and 1 list the floppies and put floppy 1 back. A second run on the same prefix, and make clean, are
# refused, naming the first.
set -u
source "$(dirname "$0")/lib.sh"
E2E_NAME=changer
E2E_WORK=$E2E_ROOT/build/e2e/changer
RUN_PREFIX=$E2E_WORK/prefix
FLOPPIES=$E2E_WORK/floppies
KEYS=$E2E_WORK/keys
# A make started from here is not a part of the make that may run this test.
unset MAKEFLAGS MFLAGS MAKELEVEL
RUN_PID=
cleanup() {
  local rc=$?
  [ -n "$RUN_PID" ] && kill -- -"$RUN_PID" 2>/dev/null
  WINEPREFIX=$RUN_PREFIX wineserver -k >/dev/null 2>&1
  WINEPREFIX=$RUN_PREFIX timeout 20 wineserver -w >/dev/null 2>&1
  for m in "$FLOPPIES"/disk-*; do mountpoint -q "$m" 2>/dev/null && umount -l "$m"; done
  [ $rc -eq 0 ] && e2e_drop_prefix "$RUN_PREFIX"
  exit $rc
}
trap cleanup EXIT
[ "$(id -u)" -eq 0 ] ||
  e2e_fail "this test needs root: the changer's floppies are then 1474560-byte tmpfs mounts, so that the file takes two"
for m in "$FLOPPIES"/disk-*; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
rm -rf "$E2E_WORK/dist" "$FLOPPIES" "$E2E_WORK/display" "$E2E_WORK/run.log" "$E2E_WORK/boxes" "$KEYS"
mkdir -p "$E2E_WORK/boxes" "$E2E_WORK/mes fichiers" "$E2E_ARTIFACTS"
E2E_CLICKER=$(e2e_find_exe boxclicker.exe) || exit 1
SOURCE="$E2E_WORK/mes fichiers/donnees.bin"
head -c 2000000 /dev/urandom >"$SOURCE"

# The keys of the terminal come through a pipe that this test holds open.
mkfifo "$KEYS"
exec 8<>"$KEYS"
(
  cd "$E2E_ROOT" || exit 1
  exec setsid env -u DISPLAY -u FLOPPY FILES="\"$SOURCE\"" KELVANE_FLOPPIES="$FLOPPIES" \
    KELVANE_DIST="$E2E_WORK/dist" KELVANE_RUN_PREFIX="$RUN_PREFIX" KELVANE_RUN_DISPLAY_FILE="$E2E_WORK/display" \
    bash tools/run.sh <"$KEYS" >"$E2E_WORK/run.log" 2>&1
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
deadline=$((SECONDS + 480))
until xdotool search --onlyvisible --name '^Kelvane$' >/dev/null 2>&1; do
  kill -0 "$RUN_PID" 2>/dev/null || { cat "$E2E_WORK/run.log" >&2; e2e_fail "tools/run.sh ended before the main window came"; }
  [ $SECONDS -lt $deadline ] || { cat "$E2E_WORK/run.log" >&2; e2e_fail "no window Kelvane on the virtual display"; }
  sleep 0.2
done
grep -q "drive A: holds floppy 1 ($FLOPPIES/disk-1: blank" "$E2E_WORK/run.log" ||
  e2e_fail "run.sh does not say that floppy 1 is in the drive: $(cat "$E2E_WORK/run.log")"
grep -q "1474560-byte tmpfs mounts in $FLOPPIES" "$E2E_WORK/run.log" || e2e_fail "the floppies are not floppy-sized"

# A second run on the same prefix is refused at once, naming the first one.
second=$(cd "$E2E_ROOT" && env -u DISPLAY KELVANE_RUN_PREFIX="$RUN_PREFIX" KELVANE_FLOPPIES="$FLOPPIES" \
  KELVANE_DIST="$E2E_WORK/dist2" bash tools/run.sh </dev/null 2>&1); rc=$?
[ $rc -eq 1 ] || e2e_fail "a second run on the prefix was not refused (exit $rc): $second"
grep -q "^run: another make run is running: pid $RUN_PID, started .*, prefix $RUN_PREFIX, display $DISPLAY$" <<<"$second" ||
  e2e_fail "the refusal does not name the running one: $second"
[ ! -e "$E2E_WORK/dist2" ] || e2e_fail "the refused run built something"

# make clean is refused too while the run holds its lock: the Makefile's clean run in a folder of
# this test (with a build/ of its own to lose), pointed at this run's lock.
mkdir -p "$E2E_WORK/clean/build"
cp "$E2E_ROOT/Makefile" "$E2E_WORK/clean/"
cleaned=$(make -s -C "$E2E_WORK/clean" clean RUN_LOCK="$RUN_PREFIX.run-lock" 2>&1) &&
  e2e_fail "make clean was not refused during the run: $cleaned"
grep -q "^make clean: make run is running (pid $RUN_PID, .*): close its window first$" <<<"$cleaned" ||
  e2e_fail "make clean's refusal does not name the run: $cleaned"
[ -d "$E2E_WORK/clean/build" ] || e2e_fail "the refused make clean removed build/"

# At "insérer la disquette 2" the user presses n in the terminal of make run, waits for the terminal
# to say which floppy is in the drive, then presses OK.
e2e_start_clicker
wait_log() {
  local _
  for _ in $(seq 1 150); do
    grep -qF -- "$1" "$E2E_WORK/run.log" && return 0
    sleep 0.2
  done
  e2e_fail "run.sh did not print \"$1\": $(cat "$E2E_WORK/run.log")"
}
floppy_box() {
  [ "$1" = "Insérer une autre disquette S.V.P." ] && [ "$2" = "Prochaine disquette ,insérer la disquette 2" ] || return 1
  printf n >&8
  wait_log "drive A: holds floppy 2 ($FLOPPIES/disk-2: blank; 1474560 bytes free)"
  echo 1
}
e2e_handle_boxes floppy_box 'donnees\.bin Compression Ecriture \.1 \.2 ok' 120 Kelvane
[ -f "$FLOPPIES/disk-1/donnees.bin.gz.1" ] || e2e_fail "floppy 1 holds: $(ls -A "$FLOPPIES/disk-1")"
[ -f "$FLOPPIES/disk-2/donnees.bin.gz.2" ] || e2e_fail "floppy 2 holds: $(ls -A "$FLOPPIES/disk-2")"
[ "$(readlink "$RUN_PREFIX/dosdevices/a:")" = "$FLOPPIES/disk-2" ] || e2e_fail "drive A: is not floppy 2"

# The list names each floppy and what it holds; 1 puts the first floppy back.
printf l >&8
wait_log "* 2: donnees.bin.gz.2 ("
wait_log "  1: donnees.bin.gz.1 ("
printf 1 >&8
wait_log "drive A: holds floppy 1 ($FLOPPIES/disk-1: donnees.bin.gz.1 ("
[ "$(readlink "$RUN_PREFIX/dosdevices/a:")" = "$FLOPPIES/disk-1" ] || e2e_fail "drive A: is not floppy 1 again"
e2e_screenshot changer Kelvane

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
