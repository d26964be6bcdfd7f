#!/usr/bin/env bash
# End to end: floppies used again, and a floppy that drops what it is given. On 1474560-byte tmpfs floppies,
# the real Kelvane.exe writes donnees.bin three times onto the same floppy 1 (which also holds a file of the
# user's) as it shrinks, 2 MB, 1 MB, then 300 KB: each write removes the older pieces of the name it does not
# write over, and the read button restores the 300 KB file, once, without an older version beside it. Then the
# test build writes a 3 MB file while the first write to piece 2 is dropped by the medium (it says the bytes are
# stored and stores nothing): the piece read back from floppy 2 differs, floppy 2 is asked for again and the
# piece goes on another floppy, none keeps a partial piece 2, and the set reads back byte for byte.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init reread
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1
KELVANE_TEST=$(e2e_find_exe kelvane_e2e.exe) || exit 1

for n in 1 2 3 4; do
  if ! e2e_make_floppy "$E2E_WORK/floppy$n"; then
    # Pieces and the room of older ones are only measured for real on floppy-sized mounts.
    e2e_log "no floppy-sized mounts (not root, or KELVANE_E2E_NO_TMPFS): nothing to show, skipped"
    exit 0
  fi
done
head -c 600000 /dev/urandom >"$E2E_WORK/garder.bin"
cp "$E2E_WORK/garder.bin" "$E2E_WORK/floppy1/garder.bin"
mkdir -p "$E2E_WORK/source"
SOURCE=$E2E_WORK/source/donnees.bin
DEST=$WINEPREFIX/drive_c/windows/temp/donnees.bin
mkdir -p "$(dirname "$DEST")"
rm -f "$DEST"
e2e_start_clicker

floppy_box() {
  local caption=$1 text=$2
  echo "$text" >>"$E2E_WORK/prompts.txt"
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  if [[ "$text" =~ ^Prochaine\ disquette\ ,insérer\ la\ disquette\ ([0-9]+)$ ]]; then
    e2e_answer_floppy "${BASH_REMATCH[1]}"
  elif [[ "$text" =~ ^La\ disquette\ relue\ ne\ porte\ pas\ ce\ qui\ a\ été\ écrit\ ,insérer\ la\ disquette\ 2$ ]]; then
    # Floppy 2 kept nothing: another floppy takes piece 2.
    e2e_insert_floppy "$E2E_WORK/floppy4"
    echo 1
  elif [[ "$text" =~ ,insérer\ la\ disquette\ contenant\ a:\\donnees\.bin\.gz\.([0-9]+)$ ]]; then
    local n=${BASH_REMATCH[1]} f
    for f in 1 2 3 4; do
      if [ -f "$E2E_WORK/floppy$f/donnees.bin.gz.$n" ]; then
        e2e_insert_floppy "$E2E_WORK/floppy$f"
        echo 1
        return 0
      fi
    done
    echo 2
  else
    return 1
  fi
}

# Writes donnees.bin (LENGTH random bytes) with the real program from its command line, floppy 1 in the drive;
# LINE is the console line it must end with.
write_version() {
  local length=$1 line=$2
  head -c "$length" /dev/urandom >"$SOURCE"
  : >"$E2E_WORK/prompts.txt"
  e2e_insert_floppy "$E2E_WORK/floppy1"
  e2e_start kelvane "$KELVANE" "$(e2e_winpath "$SOURCE")"
  e2e_wait_window Kelvane 60
  e2e_handle_boxes floppy_box "$line" 120 Kelvane
  e2e_clicker close Kelvane
  e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
}

files_on() { ls -A "$E2E_WORK/floppy$1" | sort | tr '\n' ' '; }

# ---- the same file three times on floppy 1, as it shrinks
write_version 2000000 'donnees\.bin Compression Ecriture \.1 \.2 ok'
[ "$(files_on 1)" = "donnees.bin.gz.1 garder.bin " ] || e2e_fail "after 2 MB, floppy 1 holds: $(files_on 1)"
write_version 1000000 'donnees\.bin Compression Ecriture \.1 \.2 ok'
[ "$(files_on 2)" = "donnees.bin.gz.2 " ] || e2e_fail "after 1 MB, floppy 2 holds: $(files_on 2)"
write_version 300000 'donnees\.bin Compression Ecriture \(ancien a:\\donnees\.bin\.gz\.1 effacé\) ok'
e2e_screenshot reread-third-write
[ "$(files_on 1)" = "donnees.bin.gz garder.bin " ] || e2e_fail "after 300 KB, floppy 1 holds: $(files_on 1)"
cmp -s "$E2E_WORK/floppy1/garder.bin" "$E2E_WORK/garder.bin" || e2e_fail "the user's garder.bin was changed"
cp "$SOURCE" "$E2E_WORK/third.bin"
e2e_log "floppy 1 holds the 300 KB archive whole and the user's file; the older piece 1 is gone"

# ---- the read button restores the last version, once
e2e_insert_floppy "$E2E_WORK/floppy1"
e2e_start kelvane "$KELVANE"
e2e_wait_window Kelvane 60
e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\" in the main window"
e2e_handle_boxes floppy_box 'a:\\donnees\.bin\.gz Lecture\+décompression ok' 120 Kelvane
e2e_screenshot reread-read-last-version Kelvane
cmp -s "$DEST" "$E2E_WORK/third.bin" || e2e_fail "the restored file is not the 300 KB version"
[ "$(e2e_texts Kelvane | grep -c 'donnees\.bin\.gz Lecture')" = 1 ] || e2e_fail "more than one read: $(e2e_texts Kelvane)"
e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "the 300 KB version is restored, and only it"

# ---- a floppy that drops piece 2: read back, found, written again on another floppy
for n in 1 2 3 4; do rm -f "$E2E_WORK/floppy$n"/*; done
e2e_make_source
rm -f "$DEST"
: >"$E2E_WORK/prompts.txt"
e2e_insert_floppy "$E2E_WORK/floppy1"
export KELVANE_E2E_DROP KELVANE_E2E_DROP_WRITE
KELVANE_E2E_DROP=$(e2e_winpath "$SOURCE")
KELVANE_E2E_DROP_WRITE='a:\donnees.bin.gz.2'
e2e_start kelvane_e2e "$KELVANE_TEST"
e2e_wait_window Kelvane 60
unset KELVANE_E2E_DROP KELVANE_E2E_DROP_WRITE
e2e_handle_boxes floppy_box 'donnees\.bin Compression Ecriture \.1 \.2 \.2 \.3 ok' 180 Kelvane
e2e_screenshot reread-dropped-write Kelvane
expected=$'Prochaine disquette ,insérer la disquette 2\nLa disquette relue ne porte pas ce qui a été écrit ,insérer la disquette 2\nProchaine disquette ,insérer la disquette 3'
[ "$(cat "$E2E_WORK/prompts.txt")" = "$expected" ] || e2e_fail "floppy prompts were: $(cat "$E2E_WORK/prompts.txt")"
[ -z "$(files_on 2)" ] || e2e_fail "floppy 2 keeps an incomplete piece: $(files_on 2)"
[ "$(files_on 4)" = "donnees.bin.gz.2 " ] || e2e_fail "floppy 4 holds: $(files_on 4)"
e2e_log "the dropped piece 2 was found by the read-back and written on floppy 4"

e2e_insert_floppy "$E2E_WORK/floppy1"
: >"$E2E_WORK/prompts.txt"
e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\" in the main window"
e2e_handle_boxes floppy_box 'a:\\donnees\.bin\.gz Lecture \.1 \.2 \.3 Décompression ok' 120 Kelvane
cmp -s "$DEST" "$SOURCE" || e2e_fail "the restored file differs from the source"
e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
