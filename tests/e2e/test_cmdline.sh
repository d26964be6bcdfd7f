#!/usr/bin/env bash
# End to end: files named on the command line, as the shell passes files dropped on the program's icon or
# sent to it: the real Kelvane.exe writes the one that exists onto the floppy once its window is shown, and
# reports the one that does not exist on its console, with no message box.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init cmdline
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1

e2e_make_floppy "$E2E_WORK/floppy" || e2e_log "drive A: is a plain folder"
e2e_insert_floppy "$E2E_WORK/floppy"
mkdir -p "$E2E_WORK/source"
printf 'Lettre envoyée depuis le bureau.\n%.0s' $(seq 1 200) >"$E2E_WORK/source/lettre.txt"
ABSENT=$(e2e_winpath "$E2E_WORK/source/absent.txt")

e2e_start_clicker
no_box() { return 1; }  # any message box fails the test
# A relative name, as from a command prompt in the file's folder, and a path that does not exist.
cd "$E2E_WORK/source" || e2e_fail "no source folder"
e2e_start kelvane "$KELVANE" lettre.txt "$ABSENT"
cd "$E2E_ROOT" || exit 1
e2e_wait_window Kelvane 60
e2e_handle_boxes no_box 'lettre\.txt Compression Ecriture ok' 60 Kelvane
texts=$(e2e_texts Kelvane)
grep -qF "$ABSENT impossible d'ouvrir $ABSENT en lecture" <<<"$texts" ||
  e2e_fail "the path that does not exist is not reported on the console"
grep -qF "$(e2e_winpath "$E2E_WORK/source/lettre.txt") Compression Ecriture ok" <<<"$texts" ||
  e2e_fail "the file was not taken by its full path"
e2e_screenshot cmdline-main Kelvane
[ -f "$E2E_WORK/floppy/lettre.txt.gz" ] || e2e_fail "a:\\lettre.txt.gz was not written: $(ls -A "$E2E_WORK/floppy")"
gzip -dc <"$E2E_WORK/floppy/lettre.txt.gz" | cmp -s - "$E2E_WORK/source/lettre.txt" ||
  e2e_fail "a:\\lettre.txt.gz does not give the file back"
[ ! -e "$E2E_WORK/boxes/box-1.txt" ] || e2e_fail "a message box was shown"

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
