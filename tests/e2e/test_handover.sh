#!/usr/bin/env bash
# End to end: files sent to a running Kelvane (as Send To and a double-click on an associated file do:
# a second Kelvane.exe with the paths) go to the window already open. The second run hands them over
# and ends; no second window opens. Sent while the window's flow waits at a floppy prompt, they are
# written after that flow, in the same window; sent while it is idle, at once.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init handover
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1

e2e_make_floppy "$E2E_WORK/floppy" || e2e_log "drive A: is a plain folder"
# No floppy in the drive at first: the first flow waits at "Problème d'accès à la disquette".
e2e_insert_floppy "$E2E_WORK/no-floppy"
mkdir -p "$E2E_WORK/source"
seq 1 40000 >"$E2E_WORK/source/lettre.txt"
seq 1 30000 >"$E2E_WORK/source/autre.txt"
seq 1 20000 >"$E2E_WORK/source/plus tard.txt"

e2e_start_clicker
cd "$E2E_WORK/source" || e2e_fail "no source folder"
e2e_start kelvane "$KELVANE" lettre.txt
cd "$E2E_ROOT" || exit 1
e2e_wait_window Kelvane 60
for _ in $(seq 1 600); do
  [ -f "$E2E_WORK/boxes/box-1.txt" ] && break
  kill -0 "$E2E_LAST_PID" 2>/dev/null || e2e_fail "the program ended before asking for a floppy"
  sleep 0.1
done
[ -f "$E2E_WORK/boxes/box-1.txt" ] || e2e_fail "no floppy prompt"

# A second run with a file while the prompt is open: it hands the file over and ends.
send() {
  (cd "$E2E_WORK/source" && timeout 150 wine "$KELVANE" "$@" >"$E2E_WORK/second.log" 2>&1)
}
send autre.txt
rc=$?
[ "$rc" = 0 ] || e2e_fail "the second Kelvane.exe did not end after handing its file over (exit $rc)"
n=$(e2e_clicker count Kelvane | tr -d '\r')
[ "$n" = 1 ] || e2e_fail "$n windows Kelvane are open after the file was sent"
texts=$(e2e_texts Kelvane)
! grep -q 'autre\.txt' <<<"$texts" || e2e_fail "the file sent was handled inside the flow that waits"

# The floppy goes in: the first flow ends, then the file sent is written.
e2e_insert_floppy "$E2E_WORK/floppy"
echo 1 >"$E2E_WORK/boxes/answer-1.txt"
E2E_BOX=1
no_box() { return 1; }
e2e_handle_boxes no_box 'autre\.txt Compression Ecriture ok' 60 Kelvane
texts=$(e2e_texts Kelvane)
order=$(grep -oE '(lettre|autre)\.txt Compression Ecriture ok' <<<"$texts" | cut -d. -f1 | tr '\n' ' ')
[ "$order" = "lettre autre " ] || e2e_fail "the writes came in the order \"$order\", not lettre then autre"
for f in lettre autre; do
  gzip -dc <"$E2E_WORK/floppy/$f.txt.gz" | cmp -s - "$E2E_WORK/source/$f.txt" || e2e_fail "a:\\$f.txt.gz does not give $f.txt back"
done

# Idle window: a file whose name has a space, sent and written at once.
send "plus tard.txt"
rc=$?
[ "$rc" = 0 ] || e2e_fail "the second Kelvane.exe did not end (exit $rc) with the window idle"
e2e_handle_boxes no_box 'plus tard\.txt Compression Ecriture ok' 60 Kelvane
n=$(e2e_clicker count Kelvane | tr -d '\r')
[ "$n" = 1 ] || e2e_fail "$n windows Kelvane are open after the second file was sent"
e2e_screenshot handover-main Kelvane

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
