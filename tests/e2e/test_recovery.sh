#!/usr/bin/env bash
# End to end: recovery floppies. With "Disquettes de secours" at 1 (kept in the registry), the real Kelvane.exe
# writes a 3 MB file over three 1474560-byte floppies and a fourth, its recovery floppy. Floppy 2's piece is then
# deleted; the read button, told that floppy is lost, rebuilds it from the others and the recovery floppy: the file
# comes back byte for byte and the console line names floppy 2. "Reconstruire une disquette…" then writes floppy 2
# anew on the emptied floppy, byte-identical to the piece that was deleted.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init recovery
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1
KEY='HKCU\Software\varnix\Kelvane'
# The prefix is shared with the other scripts: the choice goes back to 0 whatever happens.
trap 'rc=$?; timeout 60 wine reg delete "$KEY" /v DisquettesSecours /f /reg:32 >/dev/null 2>&1; (exit $rc); e2e_cleanup' EXIT

for n in 1 2 3 4; do
  if ! e2e_make_floppy "$E2E_WORK/floppy$n"; then
    e2e_log "no floppy-sized mounts (not root, or KELVANE_E2E_NO_TMPFS): nothing to show, skipped"
    exit 0
  fi
done
timeout 60 wine reg add "$KEY" /v DisquettesSecours /t REG_DWORD /d 1 /f /reg:32 >/dev/null 2>&1 ||
  e2e_fail "cannot set DisquettesSecours in the registry"
e2e_insert_floppy "$E2E_WORK/floppy1"

mkdir -p "$E2E_WORK/source"
SOURCE=$E2E_WORK/source/donnees.bin
head -c 3000000 /dev/urandom >"$SOURCE"
DEST=$WINEPREFIX/drive_c/windows/temp/donnees.bin
mkdir -p "$(dirname "$DEST")"
rm -f "$DEST"

e2e_start_clicker
write_box() {
  local caption=$1 text=$2
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  if [[ "$text" =~ ^Prochaine\ disquette\ ,insérer\ la\ disquette\ ([23])$ ]] ||
    [[ "$text" =~ ^Disquette\ de\ secours\ 1\ sur\ 1\ de\ a:\\donnees\.bin\.gz\ ,insérer\ la\ disquette\ (4)$ ]]; then
    e2e_answer_floppy "${BASH_REMATCH[1]}"
    return
  fi
  return 1
}
e2e_start kelvane "$KELVANE" "$(e2e_winpath "$SOURCE")"
e2e_wait_window Kelvane 60
e2e_handle_boxes write_box \
  'donnees\.bin Compression Ecriture \.1 \([0-9]+ octets laissés libres sur chaque disquette pour les disquettes de secours\) \.2 \.3 secours1 ok' \
  120 Kelvane
e2e_screenshot recovery-written Kelvane
e2e_texts Kelvane | grep -q 'Disquettes de secours' || e2e_fail "no \"Disquettes de secours\" control in the window"
[ -f "$E2E_WORK/floppy4/donnees.bin.gz-secours1" ] || e2e_fail "floppy 4 holds: $(ls -A "$E2E_WORK/floppy4")"
e2e_log "recovery file: $(stat -c %s "$E2E_WORK/floppy4/donnees.bin.gz-secours1") bytes on floppy 4"

# ---- floppy 2 lost: read back with the button
cp "$E2E_WORK/floppy2/donnees.bin.gz.2" "$E2E_WORK/piece2"
rm -f "$E2E_WORK/floppy2/donnees.bin.gz.2"
# Answers the prompts for a piece or the recovery file: the floppy that holds it, else Cancel.
piece_box() {
  local text=$1 file f
  [[ "$text" =~ a:\\(donnees\.bin\.gz[-.a-z0-9]*)$ ]] || return 1
  file=${BASH_REMATCH[1]}
  for f in 1 2 3 4; do
    if [ -f "$E2E_WORK/floppy$f/$file" ]; then
      e2e_insert_floppy "$E2E_WORK/floppy$f"
      echo 1
      return
    fi
  done
  echo 2
}
read_box() {
  local caption=$1 text=$2
  if [ "$caption" = "Disquette perdue" ]; then
    [[ "$text" == "a:\\donnees.bin.gz.2 (disquette 2) introuvable."* ]] || return 1
    echo 6
    return
  fi
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  piece_box "$text"
}
e2e_insert_floppy "$E2E_WORK/floppy1"
e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\" in the main window"
e2e_handle_boxes read_box \
  'a:\\donnees\.bin\.gz Lecture \.1 \.2 \.3 \(disquette 2 reconstruite\) Décompression ok' 120 Kelvane
e2e_screenshot recovery-read Kelvane
cmp -s "$DEST" "$SOURCE" || e2e_fail "the restored file differs from the source"
e2e_log "floppy 2 rebuilt while reading: restored file identical to the source"

# ---- Reconstruire une disquette…: floppy 2 written anew on the emptied floppy
rebuild_box() {
  local caption=$1 text=$2
  if [ "$caption" = "Reconstruire une disquette" ]; then
    e2e_insert_floppy "$E2E_WORK/floppy4"
    echo 1
    return
  fi
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  if [[ "$text" == "Disquette vide pour la disquette 2 de a:\\donnees.bin.gz ,insérer la disquette 2" ]]; then
    e2e_answer_floppy 2
    return
  fi
  piece_box "$text"
}
e2e_clicker menupos Kelvane 0 3 || e2e_fail "no menu item \"Reconstruire une disquette…\""
e2e_handle_boxes rebuild_box \
  'a:\\donnees\.bin\.gz Reconstruction \(disquette 2 reconstruite\) \(la disquette 2 écrite\) ok' 120 Kelvane
e2e_screenshot recovery-rebuilt Kelvane
cmp -s "$E2E_WORK/floppy2/donnees.bin.gz.2" "$E2E_WORK/piece2" ||
  e2e_fail "the rebuilt floppy 2 differs from the piece that was lost"
e2e_log "floppy 2 written anew, byte-identical"

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
reg32 "$KEY" | grep -qiE 'DisquettesSecours +REG_DWORD +0x1' || e2e_fail "the choice of 1 recovery floppy is not kept"
e2e_log "passed"
