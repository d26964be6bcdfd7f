#!/usr/bin/env bash
# End to end: files named in Greek, Cyrillic, Japanese and with emoji, given on the command line as the shell
# gives files dropped on the program's icon: the real Kelvane.exe writes each one onto the floppy under its own
# name (the floppy's names are UTF-16, Wine's folder shows them in UTF-8), and each piece gives the file back;
# "Lire la disquette A:" then restores every one of them under its name into the destination folder.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init unicode
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1

e2e_make_floppy "$E2E_WORK/floppy" || e2e_log "drive A: is a plain folder"
e2e_insert_floppy "$E2E_WORK/floppy"
mkdir -p "$E2E_WORK/source"
NAMES=("Ελληνικά.bin" "Кириллица.doc" "日本語のファイル.txt" "photo 🐟🎉.jpg" "Répertoire été.txt")
args=()
for n in "${NAMES[@]}"; do
  printf '%s\n%.0s' "contenu de $n" $(seq 1 300) >"$E2E_WORK/source/$n"
  args+=("$(e2e_winpath "$E2E_WORK/source/$n")")
done
# An ASCII name last: its line on the console says that every file before it was handled.
printf 'fin\n' >"$E2E_WORK/source/fin.txt"
args+=("$(e2e_winpath "$E2E_WORK/source/fin.txt")")

e2e_start_clicker
no_box() { return 1; }  # any message box fails the test (a file that cannot be opened gives none)
e2e_start kelvane "$KELVANE" "${args[@]}"
e2e_wait_window Kelvane 60
e2e_handle_boxes no_box 'fin\.txt Compression Ecriture ok' 60 Kelvane
texts=$(e2e_texts Kelvane)
grep -q "impossible d'ouvrir" <<<"$texts" && e2e_fail "a file could not be opened: $texts"
e2e_screenshot unicode-main Kelvane
for n in "${NAMES[@]}"; do
  [ -f "$E2E_WORK/floppy/$n.gz" ] || e2e_fail "a:\\$n.gz was not written: $(ls -A "$E2E_WORK/floppy")"
  gzip -dc <"$E2E_WORK/floppy/$n.gz" | cmp -s - "$E2E_WORK/source/$n" || e2e_fail "a:\\$n.gz does not give $n back"
done
[ ! -e "$E2E_WORK/boxes/box-1.txt" ] || e2e_fail "a message box was shown"

# ---- read back from drive A: into the destination folder (c:\windows\temp)
DEST=$WINEPREFIX/drive_c/windows/temp
for n in "${NAMES[@]}"; do rm -f "$DEST/$n"; done
e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\" in the main window"
# Every archive of the floppy read back (its console line), as the box handler of lib.sh waits on one line.
deadline=$(( $(date +%s) + 60 ))
until [ "$(e2e_texts Kelvane | grep -c 'Lecture+décompression ok')" -ge $(( ${#NAMES[@]} + 1 )) ]; do
  [ -e "$E2E_WORK/boxes/box-1.txt" ] && e2e_fail "a message box was shown: $(cat "$E2E_WORK/boxes/box-1.txt")"
  [ "$(date +%s)" -lt "$deadline" ] || e2e_fail "the floppy was not read back within 60 s: $(e2e_texts Kelvane)"
  sleep 0.3
done
for n in "${NAMES[@]}"; do
  cmp -s "$DEST/$n" "$E2E_WORK/source/$n" || e2e_fail "$n was not restored under its name: $(ls -A "$DEST")"
done
e2e_screenshot unicode-read Kelvane

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
