#!/usr/bin/env bash
# End to end: a failed read never harms the file already restored. A 3 MB file is written over three
# floppies of 1474560 bytes (tmpfs mounts, when run as root); the destination folder already holds
# yesterday's copy of it. Read back from a floppy whose piece was damaged, the CRC check fails: the old
# copy stays as it was, nothing is left beside it, and the console says that nothing was restored.
# Read again into a destination that fills up (a 1 MB tmpfs), the same holds. A sound read at last
# replaces the old copy.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init keep
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane_e2e.exe) || exit 1

tmpfs=1
e2e_make_floppies 3 || tmpfs=0
e2e_make_source
DESTDIR=$WINEPREFIX/drive_c/windows/temp
mkdir -p "$DESTDIR"
DEST=$DESTDIR/donnees.bin
OLD="la copie d'hier, qu'une lecture ratée ne doit pas abîmer"
printf '%s\n' "$OLD" >"$DEST"
if [ $tmpfs -eq 1 ]; then pieces=3; else pieces=1; fi
[ $tmpfs -eq 1 ] || e2e_log "no floppy-sized mounts: the archive goes whole onto floppy 1"

e2e_start_clicker
export KELVANE_E2E_DROP
KELVANE_E2E_DROP=$(e2e_winpath "$SOURCE")
e2e_start kelvane "$KELVANE"
e2e_wait_window Kelvane 60
unset KELVANE_E2E_DROP

# Every floppy prompt is answered by putting in the floppy asked for.
floppy_box() {
  local caption=$1 text=$2 n
  # A damaged set: it has no recovery floppies.
  if [ "$caption" = "Disquettes de secours" ]; then
    touch "$E2E_WORK/asked-recovery"
    echo 7
    return
  fi
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  if [[ "$text" =~ ,insérer\ la\ disquette\ ([0-9]+)$ ]]; then
    n=${BASH_REMATCH[1]}
  elif [[ "$text" =~ ,insérer\ la\ disquette\ contenant\ a:\\donnees\.bin\.gz\.([0-9]+)$ ]]; then
    n=${BASH_REMATCH[1]}
  else
    return 1
  fi
  e2e_answer_floppy "$n"
}
e2e_handle_boxes floppy_box "$(e2e_written_donnees "$pieces")" 120 Kelvane
if [ $pieces -eq 3 ]; then
  damaged=$E2E_WORK/floppy2/donnees.bin.gz.2
else
  damaged=$E2E_WORK/floppy1/donnees.bin.gz
fi
[ "$(cat "$DEST")" = "$OLD" ] || e2e_fail "writing changed the destination"

# One byte in the middle of a piece's slice goes bad.
flip() {
  local at=$1 b
  b=$(od -An -tu1 -j "$at" -N1 "$damaged" | tr -d ' ')
  printf "$(printf '\\%03o' $(( b ^ 0x40 )))" | dd of="$damaged" bs=1 seek="$at" conv=notrunc 2>/dev/null
}
middle=$(( $(stat -c %s "$damaged") / 2 ))
flip $middle

kept() {
  [ "$(cat "$DEST")" = "$OLD" ] || e2e_fail "$1: the old copy was changed: $(head -c 80 "$DEST" | od -c | head -2)"
  local others
  others=$(find "$DESTDIR" -mindepth 1 -maxdepth 1 -name 'donnees.bin?*' -printf '%f\n')
  [ -z "$others" ] || e2e_fail "$1: files left beside the destination: $others"
}
# Waits until the console shows the line "nothing was restored" <count> times in all.
nothing_restored() {
  local want=$1 n
  for _ in $(seq 1 200); do
    n=$(e2e_texts Kelvane | grep -cxF "rien n'a été restauré : c:\windows\temp\donnees.bin est resté tel quel")
    [ "$n" -ge "$want" ] && break
    sleep 0.3
  done
  [ "$n" = "$want" ] || e2e_fail "the console shows \"nothing was restored\" $n times, $want expected"
}
read_back() {
  e2e_insert_floppy "$E2E_WORK/floppy1"
  e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\""
}
read_back
e2e_handle_boxes floppy_box "crc error" 120 Kelvane
# Then the reader asks whether the set has recovery floppies: No.
for _ in $(seq 1 200); do
  [ -f "$E2E_WORK/asked-recovery" ] && break
  e2e_handle_boxes floppy_box "crc error" 20 Kelvane
  sleep 0.3
done
[ -f "$E2E_WORK/asked-recovery" ] || e2e_fail "the reader did not ask whether the set has recovery floppies"
nothing_restored 1
kept "damaged floppy"
e2e_log "damaged floppy: the old copy is untouched"
e2e_screenshot keep-damaged Kelvane

flip $middle  # the floppy is sound again
if [ $tmpfs -eq 1 ]; then
  # The destination disk has 1 MB: the 3 MB result cannot fit.
  mv "$DEST" "$E2E_WORK/old-copy"
  mount -t tmpfs -o size=1048576,mode=0777 tmpfs "$DESTDIR" || e2e_fail "cannot mount the small destination"
  E2E_MOUNTS+=("$DESTDIR")
  cp "$E2E_WORK/old-copy" "$DEST"
  read_back
  e2e_handle_boxes floppy_box 'donnees\.bin : erreur' 120 Kelvane
  nothing_restored 2
  kept "full destination"
  e2e_log "full destination: the old copy is untouched"
  e2e_screenshot keep-full Kelvane
  umount "$DESTDIR" || e2e_fail "cannot unmount the small destination"
  cp "$E2E_WORK/old-copy" "$DEST"
fi

# A sound read puts the file in place of the old copy.
read_back
e2e_handle_boxes floppy_box 'Lecture( \.1 \.2 \.3 Décompression|\+décompression) ok' 120 Kelvane
cmp -s "$DEST" "$SOURCE" || e2e_fail "the sound read did not restore the file"
[ -z "$(find "$DESTDIR" -mindepth 1 -maxdepth 1 -name 'donnees.bin?*')" ] || e2e_fail "files left beside the restored file"
e2e_log "sound read: the file is restored"

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
