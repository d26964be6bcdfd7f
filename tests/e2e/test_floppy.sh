#!/usr/bin/env bash
# End to end: a dropped 3 MB file is written over three floppies, the pieces are checked,
# then the read button puts the file back together, byte for byte. On the way the user
# errs twice, as users do: a full floppy is offered for floppy 2 while writing, and the
# wrong floppy for piece 2 while reading; the program asks again and goes on.
# Screenshots of the main window, the About box and the help window go to build/artifacts/.
set -u
# A prefix made afresh for every run (KELVANE_E2E_FRESH= set empty keeps the last one).
# KELVANE_E2E_FLOPPY_NAME and KELVANE_E2E_FLOPPY_PREFIX give a run its own work folder
# and prefix, so that two runs can go side by side.
export KELVANE_E2E_FRESH=${KELVANE_E2E_FRESH-1}
if [ -n "${KELVANE_E2E_FLOPPY_PREFIX:-}" ]; then export KELVANE_E2E_PREFIX=$KELVANE_E2E_FLOPPY_PREFIX; fi
source "$(dirname "$0")/lib.sh"
e2e_init "${KELVANE_E2E_FLOPPY_NAME:-floppy}"
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane_e2e.exe) || exit 1
FLOPPY=1474560

# Three floppies of 1474560 bytes and a fourth one that is full; drive A: holds the first. As root they
# are 1474560-byte tmpfs mounts, whose free space the real call measures. Otherwise (or with
# KELVANE_E2E_NO_TMPFS set) they are plain folders, whose free space would be the disk's and would take
# the whole archive onto floppy 1: this test's build of the program is then given the floppy's size
# (KELVANE_E2E_FLOPPY_BYTES, read by the test build only), and drive A:'s free space is that size less
# what its folder holds. Either way the file takes three pieces, and the test fails if it does not.
if e2e_make_floppies 4; then
  FLOPPIES="tmpfs mounts"
else
  FLOPPIES="plain folders of $FLOPPY bytes for the program"
  export KELVANE_E2E_FLOPPY_BYTES=$FLOPPY
fi
e2e_log "floppies: $FLOPPIES"
head -c $FLOPPY /dev/zero >"$E2E_WORK/floppy4/plein.bin" 2>/dev/null
if [ -z "${KELVANE_E2E_FLOPPY_BYTES:-}" ]; then
  [ "$(df -B1 --output=avail "$E2E_WORK/floppy4" | tail -n 1 | tr -d ' ')" -lt 1024 ] ||
    e2e_fail "the full floppy still has room"
fi

# ~3 MB that do not compress: three floppies.
e2e_make_source
DEST=$WINEPREFIX/drive_c/windows/temp/donnees.bin
mkdir -p "$(dirname "$DEST")"
rm -f "$DEST"

e2e_start_clicker
export KELVANE_E2E_DROP
KELVANE_E2E_DROP=$(e2e_winpath "$SOURCE")
start=$(date +%s)
e2e_start kelvane "$KELVANE"
KELVANE_PID=$E2E_LAST_PID
e2e_wait_window Kelvane 60

# ---- writing: answer "Prochaine disquette" by putting the floppy asked for into the drive
PROMPTS=$E2E_WORK/prompts.txt
: >"$PROMPTS"
write_box() {
  local caption=$1 text=$2 n
  echo "$caption|$text" >>"$PROMPTS"
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  if [[ "$text" =~ ^Prochaine\ disquette\ ,insérer\ la\ disquette\ ([0-9]+)$ ]]; then
    n=${BASH_REMATCH[1]}
    [ "$n" = 2 ] && e2e_screenshot floppy-prompt >/dev/null
    if [ "$n" = 2 ]; then
      n=4  # the user takes the full floppy by mistake
    fi
  elif [[ "$text" =~ ^Taille\ insuffisante\ de\ la\ disquette\ ,insérer\ la\ disquette\ ([0-9]+)$ ]]; then
    n=${BASH_REMATCH[1]}
  else
    return 1
  fi
  e2e_answer_floppy "$n"
}
# The console's line once the file is written, whatever the number of pieces: three, or the test fails.
e2e_handle_boxes write_box 'donnees\.bin Compression Ecriture( \.[0-9]+)* ok' 120 Kelvane
e2e_log "written in $(( $(date +%s) - start )) s"
e2e_texts Kelvane | grep -qE "$(e2e_written_donnees 3)" ||
  e2e_fail "donnees.bin was not written over three floppies ($FLOPPIES): $(e2e_texts Kelvane | grep -E 'donnees\.bin Compression')"
e2e_screenshot floppy-main-written Kelvane

# ---- the pieces on the floppies
expected_prompts=$'Insérer une autre disquette S.V.P.|Prochaine disquette ,insérer la disquette 2\nInsérer une autre disquette S.V.P.|Taille insuffisante de la disquette ,insérer la disquette 2\nInsérer une autre disquette S.V.P.|Prochaine disquette ,insérer la disquette 3'
[ "$(cat "$PROMPTS")" = "$expected_prompts" ] || e2e_fail "floppy prompts were: $(cat "$PROMPTS")"

ARCHIVE=$E2E_WORK/reassembled.gz
le32() { od -An -t d4 -j "$2" -N 4 --endian=little "$1" | tr -d ' '; }
: >"$ARCHIVE"
offset=0
total=
for n in 1 2 3; do
  p=$E2E_WORK/floppy$n/donnees.bin.gz.$n
  [ -f "$p" ] || e2e_fail "piece $p is missing; floppy $n holds: $(ls -la "$E2E_WORK/floppy$n")"
  others=$(find "$E2E_WORK/floppy$n" -mindepth 1 -maxdepth 1 ! -name "donnees.bin.gz.$n" -printf '%f\n')
  [ -z "$others" ] || e2e_fail "floppy $n holds more than its piece: $others"
  size=$(stat -c %s "$p")
  t=$(le32 "$p" 0)
  o=$(le32 "$p" 4)
  [ -z "$total" ] && total=$t
  [ "$t" = "$total" ] || e2e_fail "piece $n gives the total length $t, piece 1 gave $total"
  [ "$o" = "$offset" ] || e2e_fail "piece $n starts at $o, expected $offset"
  if [ $n -lt 3 ]; then
    [ "$size" = "$FLOPPY" ] || e2e_fail "piece $n is $size bytes; it should fill the floppy ($FLOPPY)"
  fi
  tail -c +9 "$p" >>"$ARCHIVE"
  offset=$((offset + size - 8))
done
[ "$offset" = "$total" ] || e2e_fail "the slices add up to $offset bytes, the header says $total"
[ "$(ls -A "$E2E_WORK/floppy4")" = plein.bin ] || e2e_fail "the full floppy was written to: $(ls -A "$E2E_WORK/floppy4")"
# The archive is a gzip stream that the system's own gzip reads back to the source.
gzip -dc <"$ARCHIVE" | cmp -s - "$SOURCE" || e2e_fail "the archive on the floppies does not give the source back"
e2e_log "pieces checked: 3 pieces, archive of $(stat -c %s "$ARCHIVE") bytes"

# ---- reading back with the button, floppy 1 in the drive
e2e_insert_floppy "$E2E_WORK/floppy1"
: >"$PROMPTS"
read_box() {
  local caption=$1 text=$2 n
  echo "$caption|$text" >>"$PROMPTS"
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  if [[ "$text" =~ ^Prochain\ fichier\ ,insérer\ la\ disquette\ contenant\ a:\\donnees\.bin\.gz\.([0-9]+)$ ]]; then
    n=${BASH_REMATCH[1]}
    if [ "$n" = 2 ]; then
      n=3  # the wrong floppy first
    fi
  elif [[ "$text" =~ ^Fichier\ non\ trouvé\ ,insérer\ la\ disquette\ contenant\ a:\\donnees\.bin\.gz\.([0-9]+)$ ]]; then
    n=${BASH_REMATCH[1]}
  else
    return 1
  fi
  e2e_answer_floppy "$n"
}
start=$(date +%s)
e2e_clicker click Kelvane "Lire la disquette A:" || e2e_fail "no button \"Lire la disquette A:\" in the main window"
# Piece 2 is looked for twice: on the wrong floppy, then on the right one.
readback='a:\\donnees\.bin\.gz Lecture \.1 \.2 \.2 \.3 Décompression ok'
e2e_handle_boxes read_box "$readback" 120 Kelvane
e2e_log "read back in $(( $(date +%s) - start )) s"
expected_prompts=$'Insérer une autre disquette S.V.P.|Prochain fichier ,insérer la disquette contenant a:\\donnees.bin.gz.2\nInsérer une autre disquette S.V.P.|Fichier non trouvé ,insérer la disquette contenant a:\\donnees.bin.gz.2\nInsérer une autre disquette S.V.P.|Prochain fichier ,insérer la disquette contenant a:\\donnees.bin.gz.3'
[ "$(cat "$PROMPTS")" = "$expected_prompts" ] || e2e_fail "read prompts were: $(cat "$PROMPTS")"
[ -f "$DEST" ] || e2e_fail "nothing was restored at $DEST"
cmp "$DEST" "$SOURCE" || e2e_fail "the restored file differs from the source"
e2e_log "restored file identical to the source"
e2e_screenshot floppy-main Kelvane

# ---- the About box, from the Help menu
e2e_clicker menu Kelvane "&Aide" "&A propos..." || e2e_fail "no menu item \"A propos...\""
e2e_wait_window "A propos" 20
e2e_screenshot floppy-about "A propos"
about=$(e2e_texts "A propos")
# The version is the build's (its one source, the top CMakeLists.txt, written into product.txt).
VERSION=$(sed -n 's/^version=//p' "$E2E_BUILD/product.txt")
[ -n "$VERSION" ] || e2e_fail "no version in $E2E_BUILD/product.txt"
for want in "Kelvane" "Version=$VERSION" "Compression multi-disquettes" "VARNIX"; do
  grep -qxF "$want" <<<"$about" || E2E_MAIN_CAPTION="A propos" e2e_fail "the About box does not show \"$want\""
done
# Chosen again while open: still one box. The main window's thread handles its commands in the
# order they come: once "Index", chosen after it, has opened the help window, the second choice of
# "A propos..." has been handled too.
e2e_clicker menu Kelvane "&Aide" "&A propos..." || e2e_fail "\"A propos...\" could not be chosen again"

# ---- help that no viewer can show: the HTML engine is off in this prefix (the help window would
# be blank) and no pages lie beside this build's program for the browser: a box says so and names
# the folder of the help pages (test_help.sh shows the pages themselves)
e2e_clicker menu Kelvane "&Aide" "&Index" || e2e_fail "no menu item \"Index\""
help_box() {
  [[ "$2" == "Impossible d'afficher l'aide"* ]] || return 1
  e2e_screenshot floppy-help-box "$1" >/dev/null
  echo 1
}
e2e_handle_boxes help_box "" 0 Kelvane  # the boxes already there
for _ in $(seq 1 300); do
  [ -f "$E2E_WORK/boxes/box-$((E2E_BOX + 1)).txt" ] && break
  sleep 0.1
done
e2e_handle_boxes help_box "" 0 Kelvane
n=$(e2e_clicker count "A propos" | tr -d '\r')
[ "$n" = 1 ] || e2e_fail "$n About boxes are open after choosing the menu item twice"
grep -qF "Impossible d'afficher l'aide" <(iconv -f CP1252 -t UTF-8 "$E2E_WORK"/boxes/box-*.txt) ||
  e2e_fail "Index without any viewer showed no box"
grep -qxF "$(e2e_winpath "$(dirname "$KELVANE")")" <(cat "$E2E_WORK"/boxes/box-*.txt) ||
  e2e_fail "the box does not name the folder of the help pages"
n=$(e2e_clicker count "Aide de Kelvane" | tr -d '\r')
[ "${n:-0}" = 0 ] || e2e_fail "a blank help window opened"
e2e_clicker click "A propos" OK || e2e_fail "no OK button in the About box"
e2e_clicker gone "A propos" 10 || e2e_fail "the About box stayed open after OK"

# ---- the About box shown again after OK: the same texts
e2e_clicker menu Kelvane "&Aide" "&A propos..." || e2e_fail "\"A propos...\" could not be chosen after OK"
e2e_wait_window "A propos" 20
[ "$(e2e_texts "A propos")" = "$about" ] || e2e_fail "the About box shows other texts the second time"
e2e_clicker close "A propos"
e2e_clicker gone "A propos" 10 || e2e_fail "the About box stayed open after its close box"

# ---- closing the program
e2e_clicker close Kelvane
for _ in $(seq 1 100); do
  kill -0 "$KELVANE_PID" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$KELVANE_PID" 2>/dev/null && e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
