#!/usr/bin/env bash
# End to end: the window uses a folder of floppy images (the choice kept in the registry, taken up at start): a dropped
# 3 MB file becomes images donnees.bin-1.img... with no prompt, the images pass fsck.fat and give their pieces to
# mcopy, the read button puts the file back together byte for byte, and the choice is still kept when the program ends.
set -u
export KELVANE_E2E_FRESH=${KELVANE_E2E_FRESH-1}
source "$(dirname "$0")/lib.sh"
e2e_init images
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane_e2e.exe) || exit 1
export MTOOLS_SKIP_CHECK=1
KEY='HKCU\Software\varnix\Kelvane'
# The folder of images is this test's own choice: the tests after it in the same prefix use drive A:.
trap 'rc=$?; timeout 60 wine reg delete "$KEY" /v DossierImages /f >/dev/null 2>&1; (exit $rc); e2e_cleanup' EXIT

IMAGES=$E2E_WORK/images
mkdir -p "$IMAGES"
# Drive A: holds an empty folder: nothing may reach it while images are used.
mkdir -p "$E2E_WORK/floppy1"
e2e_insert_floppy "$E2E_WORK/floppy1"
e2e_make_source
DEST=$WINEPREFIX/drive_c/windows/temp/donnees.bin
mkdir -p "$(dirname "$DEST")"
rm -f "$DEST"
timeout 60 wine reg add "$KEY" /v DossierImages /d "$(e2e_winpath "$IMAGES")" /f >/dev/null 2>&1 ||
  e2e_fail "the registry value DossierImages could not be set"

e2e_start_clicker
export KELVANE_E2E_DROP
KELVANE_E2E_DROP=$(e2e_winpath "$SOURCE")
e2e_start kelvane "$KELVANE"
KELVANE_PID=$E2E_LAST_PID
e2e_wait_window Kelvane 60

# ---- writing: no prompt at all
no_box() { return 1; }
e2e_handle_boxes no_box "$(e2e_written_donnees 3)" 120 Kelvane
e2e_texts Kelvane | grep -qF "disquettes lues et écrites en images de disquette dans $(e2e_winpath "$IMAGES")" ||
  e2e_fail "the console does not say that the floppies are images in $IMAGES"
e2e_screenshot images-written Kelvane
[ "$(ls "$IMAGES")" = "$(printf 'donnees.bin-1.img\ndonnees.bin-2.img\ndonnees.bin-3.img')" ] ||
  e2e_fail "the images folder holds: $(ls -la "$IMAGES")"
[ -z "$(ls -A "$E2E_WORK/floppy1")" ] || e2e_fail "drive A: was written to: $(ls -A "$E2E_WORK/floppy1")"

# ---- the images as the standard tools see them
ARCHIVE=$E2E_WORK/reassembled.gz
: >"$ARCHIVE"
for n in 1 2 3; do
  img=$IMAGES/donnees.bin-$n.img
  [ "$(stat -c %s "$img")" = 1474560 ] || e2e_fail "image $n is not a 1.44 MB floppy: $(stat -c %s "$img") bytes"
  fsck.fat -n "$img" >"$E2E_WORK/fsck-$n.log" 2>&1 || e2e_fail "fsck.fat -n complains about image $n: $(cat "$E2E_WORK/fsck-$n.log")"
  listed=$(mdir -b -i "$img" :: 2>/dev/null | sed 's|^::/||')
  [ "$listed" = "donnees.bin.gz.$n" ] || e2e_fail "image $n lists: $listed"
  rm -f "$E2E_WORK/piece"
  mcopy -n -i "$img" "::donnees.bin.gz.$n" "$E2E_WORK/piece" || e2e_fail "mcopy cannot copy piece $n"
  tail -c +9 "$E2E_WORK/piece" >>"$ARCHIVE"
done
gzip -dc <"$ARCHIVE" | cmp -s - "$SOURCE" || e2e_fail "the pieces that mcopy gives do not make the source again"
e2e_log "images checked with fsck.fat and mcopy"

# ---- reading back with the button: no prompt either
start=$(date +%s)
e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\""
e2e_handle_boxes no_box 'a:\\donnees\.bin\.gz Lecture \.1 \.2 \.3 Décompression ok' 120 Kelvane
e2e_log "read back in $(( $(date +%s) - start )) s"
cmp "$DEST" "$SOURCE" || e2e_fail "the restored file differs from the source"

e2e_screenshot images-main Kelvane

e2e_clicker close Kelvane
for _ in $(seq 1 100); do
  kill -0 "$KELVANE_PID" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$KELVANE_PID" 2>/dev/null && e2e_fail "the program did not end after its window was closed"
# The choice outlives the program (the menu's way back to drive A: is checked by the window's own tests).
kept=$(timeout 60 wine reg query "$KEY" /v DossierImages 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ "$kept" = "$(e2e_winpath "$IMAGES")" ] || e2e_fail "the registry keeps \"$kept\" as the folder of images"
e2e_log "passed"
