#!/usr/bin/env bash
# End to end: a 3 MB file written over three 1474560-byte floppies with the status bar showing each step,
# then one floppy damaged (its piece cut short) and the set verified through the menu "Disquettes": the
# check says where the bytes are missing, names no floppy it cannot show wrong, and writes nothing anywhere. Screenshots of the status bar during the write and
# of the check's result go to build/artifacts/.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init verify
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane_e2e.exe) || exit 1

tmpfs=1
e2e_make_floppies 3 || tmpfs=0
if [ $tmpfs -eq 1 ]; then
  pieces=3
else
  e2e_log "no floppy-sized mounts (not root, or KELVANE_E2E_NO_TMPFS): plain folders, one whole archive expected"
  pieces=1
fi
e2e_make_source
TEMPDIR=$WINEPREFIX/drive_c/windows/temp
mkdir -p "$TEMPDIR"
rm -f "$TEMPDIR/donnees.bin"

# The status bar's text (its first part) and its progress bar's position, read from the program's windows.
status_text() { e2e_texts Kelvane | awk '/^--- msctls_statusbar32 /{getline; print; exit}'; }
status_bar() { e2e_texts Kelvane | awk '/^--- msctls_progress32 /{v=($0 ~ /hidden/) ? "hidden" : "shown"; getline; print v, $0; exit}'; }

e2e_start_clicker
export KELVANE_E2E_DROP
KELVANE_E2E_DROP=$(e2e_winpath "$SOURCE")
# Screenshots of the screen while the file is compressed and written, until the write is over.
mkdir -p "$E2E_WORK/shots"
(
  i=0
  while [ ! -f "$E2E_WORK/shots/stop" ] && [ $i -lt 200 ]; do
    i=$((i + 1))
    import -window root "$E2E_WORK/shots/shot-$(printf %03d $i).png" 2>/dev/null
  done
) &
E2E_PIDS+=($!)
e2e_start kelvane "$KELVANE"
e2e_wait_window Kelvane 60

STEPS=$E2E_WORK/steps.txt
: >"$STEPS"
write_box() {
  local caption=$1 text=$2 n
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  [[ "$text" =~ ^Prochaine\ disquette\ ,insérer\ la\ disquette\ ([0-9]+)$ ]] || return 1
  n=${BASH_REMATCH[1]}
  # The floppy just filled is the step on show, its bar full, while the prompt waits.
  echo "$n|$(status_text)|$(status_bar)" >>"$STEPS"
  e2e_screenshot "verify-progress-floppy$((n - 1))" Kelvane >/dev/null
  e2e_answer_floppy "$n"
}
written=$(e2e_written_donnees "$pieces")
e2e_handle_boxes write_box "$written" 120 Kelvane
touch "$E2E_WORK/shots/stop"
e2e_screenshot verify-written Kelvane
if [ $pieces -eq 3 ]; then
  # Each floppy was written and read back before the next one is asked for.
  expected=$'2|Disquette 1 : relecture|shown position=1000/1000\n3|Disquette 2 : relecture|shown position=1000/1000'
  [ "$(cat "$STEPS")" = "$expected" ] || e2e_fail "the status bar showed at the prompts: $(cat "$STEPS")"
fi
[ -z "$(status_text)" ] || e2e_fail "the status bar still shows \"$(status_text)\" after the write"
# The shots taken while the work went on, kept as artefacts: each different screen once (the
# screen before the window came up is left out).
rm -f "$E2E_ARTIFACTS"/verify-during-write-*.png
kept=0
declare -A seen=()
for f in "$E2E_WORK"/shots/shot-*.png; do
  [ -f "$f" ] || continue
  [ "$(stat -c %s "$f")" -gt 10000 ] || continue
  sum=$(md5sum <"$f" | cut -d' ' -f1)
  [ -z "${seen[$sum]:-}" ] || continue
  seen[$sum]=1
  kept=$((kept + 1))
  cp "$f" "$E2E_ARTIFACTS/verify-during-write-$kept.png"
done
e2e_log "$kept different screens seen during the write"

# ---- one floppy damaged: the end of its piece is lost
if [ $pieces -eq 3 ]; then
  damaged=2
  piece=$E2E_WORK/floppy2/donnees.bin.gz.2
else
  damaged=1
  piece=$E2E_WORK/floppy1/donnees.bin.gz
fi
[ -f "$piece" ] || e2e_fail "no piece $piece"
truncate -s -4096 "$piece"
before=$(cd "$E2E_WORK" && find floppy1 floppy2 floppy3 -type f -exec md5sum {} + | sort)
temp_before=$(ls -A "$TEMPDIR" | sort)

# ---- verified through the menu, floppy 1 in the drive
e2e_insert_floppy "$E2E_WORK/floppy1"
PROMPTS=$E2E_WORK/prompts.txt
: >"$PROMPTS"
verify_box() {
  local caption=$1 text=$2 n
  echo "$caption|$text" >>"$PROMPTS"
  [ "$caption" = "Insérer une autre disquette S.V.P." ] || return 1
  [[ "$text" =~ ^Prochain\ fichier\ ,insérer\ la\ disquette\ contenant\ a:\\donnees\.bin\.gz\.([0-9]+)$ ]] || return 1
  n=${BASH_REMATCH[1]}
  # The check of the floppies before is on show, part way through the set.
  echo "$n|$(status_text)|$(status_bar)" >>"$STEPS"
  e2e_screenshot "verify-progress-check$((n - 1))" Kelvane >/dev/null
  e2e_answer_floppy "$n"
}
: >"$STEPS"
e2e_clicker menupos Kelvane 0 0 || e2e_fail "no menu item \"Vérifier la série de A:\""
# Without the original, a piece cut short in the middle of the set leaves bytes on no floppy: its end,
# or the next floppy's header, is at fault, and verify names neither; a whole archive cut short is
# shown damaged on its one floppy.
if [ $pieces -eq 3 ]; then
  verdict="Série endommagée : les octets [0-9]+ à [0-9]+ de l'archive ne sont sur aucune disquette \\(la disquette 2 s'arrête trop tôt, ou l'en-tête de la disquette 3 est faux\\)"
else
  verdict="Série endommagée : remplacer la disquette 1 \\("
fi
e2e_handle_boxes verify_box "$verdict" 120 Kelvane
e2e_screenshot verify-result Kelvane
if [ $pieces -eq 3 ]; then
  # The bar moves with the check: about half the set at the prompt for piece 3 (piece 2 is cut short).
  pos2=$(sed -n '1s/.*position=\([0-9]*\)\/.*/\1/p' "$STEPS")
  pos3=$(sed -n '2s/.*position=\([0-9]*\)\/.*/\1/p' "$STEPS")
  grep -q '^2|Vérification|shown ' "$STEPS" && grep -q '^3|Vérification|shown ' "$STEPS" ||
    e2e_fail "the status bar during the check showed: $(cat "$STEPS")"
  [ "${pos2:-0}" -gt 400 ] && [ "${pos2:-0}" -lt 600 ] && [ "${pos3:-0}" -gt 900 ] && [ "${pos3:-0}" -lt 1000 ] ||
    e2e_fail "the progress bar did not move with the check: $(cat "$STEPS")"
fi
texts=$(e2e_texts Kelvane)
if [ $pieces -eq 1 ]; then
  grep -q "^disquette 1 : a:.donnees\.bin\.gz données endommagées" <<<"$texts" || e2e_fail "the damaged floppy's line is missing"
fi
for n in 1 2 3; do
  [ $pieces -eq 1 ] && continue
  [ $n -le $pieces ] || continue
  grep -q "^disquette $n : .*\(bonne\|lisible\)" <<<"$texts" || e2e_fail "floppy $n is not reported readable"
done
after=$(cd "$E2E_WORK" && find floppy1 floppy2 floppy3 -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || e2e_fail "the check changed a floppy"
[ ! -e "$TEMPDIR/donnees.bin" ] || e2e_fail "the check wrote into the destination folder"
[ "$(ls -A "$TEMPDIR" | sort)" = "$temp_before" ] || e2e_fail "the check left files in the temporary folder"
[ -z "$(status_text)" ] || e2e_fail "the status bar still shows \"$(status_text)\" after the check"
[ -z "$(find "$WINEPREFIX/drive_c" -name 'kelvane.gz.verif' 2>/dev/null)" ] || e2e_fail "the check left its fresh archive"
e2e_log "the check said what it could show about floppy $damaged"

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
