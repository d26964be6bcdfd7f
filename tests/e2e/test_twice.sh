#!/usr/bin/env bash
# End to end: two runs at once. While the real Kelvane.exe writes a file (its flow waits at a floppy
# prompt), kvtool.exe, which shares the same work archive in the prefix's temporary folder, is refused
# with a clear line and writes nothing; once the window's flow is done, kvtool goes through. Then a
# second Kelvane.exe started without arguments brings the minimised window back to the front and ends,
# instead of opening a rival window.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init twice
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1
KVTOOL=$(e2e_find_exe kvtool.exe) || exit 1

e2e_make_floppy "$E2E_WORK/floppy" || e2e_log "drive A: is a plain folder"
# No floppy in the drive at first: the flow waits at "Problème d'accès à la disquette".
e2e_insert_floppy "$E2E_WORK/no-floppy"
mkdir -p "$E2E_WORK/source"
seq 1 40000 >"$E2E_WORK/source/lettre.txt"
seq 1 30000 >"$E2E_WORK/source/autre.txt"

e2e_start_clicker
cd "$E2E_WORK/source" || e2e_fail "no source folder"
e2e_start kelvane "$KELVANE" lettre.txt
cd "$E2E_ROOT" || exit 1
e2e_wait_window Kelvane 60

# The first box is left open: the window's flow holds the work archive meanwhile.
for _ in $(seq 1 600); do
  [ -f "$E2E_WORK/boxes/box-1.txt" ] && break
  kill -0 "$E2E_LAST_PID" 2>/dev/null || e2e_fail "the program ended before asking for a floppy"
  sleep 0.1
done
[ -f "$E2E_WORK/boxes/box-1.txt" ] || e2e_fail "no floppy prompt"
box=$(iconv -f CP1252 -t UTF-8 "$E2E_WORK/boxes/box-1.txt" | sed -n 's/^text=//p')
[ "$box" = "Problème d'accès à la disquette ,insérer la disquette 1" ] || e2e_fail "first box: $box"

kvtool_write() {
  timeout 120 wine "$KVTOOL" write --shelf "$(e2e_winpath "$E2E_WORK/shelf")" \
    "$(e2e_winpath "$E2E_WORK/source/autre.txt")" >"$E2E_WORK/kvtool.out" 2>&1
  rc=$?
  out=$(iconv -f CP1252 -t UTF-8 "$E2E_WORK/kvtool.out" | tr -d '\r')
}
kvtool_write
e2e_log "kvtool while the window writes: exit $rc: $out"
[ "$rc" = 1 ] || e2e_fail "kvtool write was not refused while the window's flow ran (exit $rc): $out"
grep -qE "kelvane\.gz sert déjà à une autre opération de Kelvane .* rien n'est fait, recommencez quand elle sera finie" \
  <<<"$out" || e2e_fail "kvtool did not say why it was refused: $out"
[ -z "$(find "$E2E_WORK/shelf" -type f 2>/dev/null)" ] || e2e_fail "kvtool wrote onto its floppies: $(find "$E2E_WORK/shelf" -type f)"

# The floppy goes in; the window's flow ends with its "ok".
e2e_insert_floppy "$E2E_WORK/floppy"
echo 1 >"$E2E_WORK/boxes/answer-1.txt"
E2E_BOX=1
no_box() { return 1; }
e2e_handle_boxes no_box 'lettre\.txt Compression Ecriture ok' 60 Kelvane
gzip -dc <"$E2E_WORK/floppy/lettre.txt.gz" | cmp -s - "$E2E_WORK/source/lettre.txt" ||
  e2e_fail "a:\\lettre.txt.gz does not give the file back"

kvtool_write
[ "$rc" = 0 ] || e2e_fail "kvtool write failed once the window was done (exit $rc): $out"

# A second start without arguments: the minimised window comes back, no second window opens.
e2e_clicker minimize Kelvane || e2e_fail "cannot minimise the main window"
[ "$(e2e_clicker state Kelvane | tr -d '\r' | cut -d' ' -f1)" = iconic ] || e2e_fail "the window was not minimised"
timeout 60 wine "$KELVANE" >"$E2E_WORK/second.log" 2>&1
rc=$?
[ "$rc" = 0 ] || e2e_fail "the second Kelvane.exe did not end at once (exit $rc)"
n=$(e2e_clicker count Kelvane | tr -d '\r')
[ "$n" = 1 ] || e2e_fail "$n windows Kelvane are open after the second start"
state=$(e2e_clicker state Kelvane | tr -d '\r')
[ "$state" = "normal front" ] || e2e_fail "the running window is \"$state\" after the second start, not restored in front"
e2e_screenshot twice-main Kelvane

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
