#!/usr/bin/env bash
# End to end: a re-used floppy. Floppy 1 (1474560 bytes) still holds an older piece of the same name,
# donnees.bin.gz.1 of 1000000 bytes, and a file of the user's, garder.txt. The real Kelvane.exe writes a
# 3 MB file given on its command line over three floppies: piece 1 takes the floppy's free space plus the
# room of the older piece it replaces, as a blank floppy would be filled, and garder.txt is left as it was.
# The read button then gives the file back, byte for byte.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init reuse
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1
FLOPPY=1474560
OLD=1000000

for n in 1 2 3; do
  if ! e2e_make_floppy "$E2E_WORK/floppy$n"; then
    # The room on a floppy is only measured by the real call on a floppy-sized mount.
    e2e_log "no floppy-sized mounts (not root, or KELVANE_E2E_NO_TMPFS): nothing to show, skipped"
    exit 0
  fi
done
head -c $OLD /dev/zero | tr '\0' 'o' >"$E2E_WORK/floppy1/donnees.bin.gz.1"
printf 'Notes de la semaine.\n%.0s' $(seq 1 100) >"$E2E_WORK/floppy1/garder.txt"
cp "$E2E_WORK/floppy1/garder.txt" "$E2E_WORK/garder.txt"
avail=$(df -B1 --output=avail "$E2E_WORK/floppy1" | tail -n 1 | tr -d ' ')
e2e_log "floppy 1 has $avail bytes free beside the older piece of $OLD bytes"
# Before the older piece was counted as room, piece 1 got only the free space.
[ "$avail" -lt $((FLOPPY - OLD)) ] || e2e_fail "floppy 1 has $avail bytes free; the older piece takes no room"
e2e_insert_floppy "$E2E_WORK/floppy1"

mkdir -p "$E2E_WORK/source"
SOURCE=$E2E_WORK/source/donnees.bin
head -c 3000000 /dev/urandom >"$SOURCE"
DEST=$WINEPREFIX/drive_c/windows/temp/donnees.bin
mkdir -p "$(dirname "$DEST")"
rm -f "$DEST"

e2e_start_clicker
PROMPTS=$E2E_WORK/prompts.txt
: >"$PROMPTS"
write_box() {
  local caption=$1 text=$2 n
  echo "$caption|$text" >>"$PROMPTS"
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  [[ "$text" =~ ^Prochaine\ disquette\ ,insérer\ la\ disquette\ ([0-9]+)$ ]] || return 1
  n=${BASH_REMATCH[1]}
  e2e_answer_floppy "$n"
}
e2e_start kelvane "$KELVANE" "$(e2e_winpath "$SOURCE")"
e2e_wait_window Kelvane 60
e2e_handle_boxes write_box 'donnees\.bin Compression Ecriture \.1 \.2 \.3 ok' 120 Kelvane
e2e_screenshot reuse-written Kelvane
expected=$'Insérer une autre disquette S.V.P.|Prochaine disquette ,insérer la disquette 2\nInsérer une autre disquette S.V.P.|Prochaine disquette ,insérer la disquette 3'
[ "$(cat "$PROMPTS")" = "$expected" ] || e2e_fail "floppy prompts were: $(cat "$PROMPTS")"

# ---- floppy 1: the new piece 1 in place of the older one, garder.txt untouched
p1=$E2E_WORK/floppy1/donnees.bin.gz.1
size=$(stat -c %s "$p1")
[ "$size" = $((avail + OLD)) ] ||
  e2e_fail "piece 1 is $size bytes; the room was $avail free + $OLD of the older piece = $((avail + OLD))"
[ "$(ls -A "$E2E_WORK/floppy1" | sort | tr '\n' ' ')" = "donnees.bin.gz.1 garder.txt " ] ||
  e2e_fail "floppy 1 holds: $(ls -A "$E2E_WORK/floppy1")"
cmp -s "$E2E_WORK/floppy1/garder.txt" "$E2E_WORK/garder.txt" || e2e_fail "garder.txt was changed"
le32() { od -An -t d4 -j "$2" -N 4 --endian=little "$1" | tr -d ' '; }
[ "$(le32 "$p1" 4)" = 0 ] || e2e_fail "piece 1 does not start at offset 0"
# Floppy 2 is blank and filled whole; piece 2 starts where piece 1 ends.
[ "$(stat -c %s "$E2E_WORK/floppy2/donnees.bin.gz.2")" = $FLOPPY ] || e2e_fail "piece 2 does not fill floppy 2"
[ "$(le32 "$E2E_WORK/floppy2/donnees.bin.gz.2" 4)" = $((size - 8)) ] || e2e_fail "piece 2 does not follow piece 1"
e2e_log "piece 1: $size bytes on the re-used floppy ($avail free + $OLD of the older piece)"

# ---- read back with the button
e2e_insert_floppy "$E2E_WORK/floppy1"
read_box() {
  local caption=$1 text=$2
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  [[ "$text" =~ ^Prochain\ fichier\ ,insérer\ la\ disquette\ contenant\ a:\\donnees\.bin\.gz\.([0-9]+)$ ]] || return 1
  e2e_insert_floppy "$E2E_WORK/floppy${BASH_REMATCH[1]}"
  echo 1
}
e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\" in the main window"
e2e_handle_boxes read_box 'a:\\donnees\.bin\.gz Lecture \.1 \.2 \.3 Décompression ok' 120 Kelvane
e2e_screenshot reuse-read Kelvane
cmp -s "$DEST" "$SOURCE" || e2e_fail "the restored file differs from the source"
e2e_log "restored file identical to the source"

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
