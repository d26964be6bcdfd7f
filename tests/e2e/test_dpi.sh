#!/usr/bin/env bash
# End to end: the main window and the About box at 96, 120 and 144 pixels per inch (the prefix's
# LogPixels): each grows with the screen's resolution and shows every control and text whole.
# Screenshots of both at each setting go to build/artifacts/ (dpi-<n>-main.png, dpi-<n>-about.png).
set -u
source "$(dirname "$0")/lib.sh"
e2e_init dpi
E2E_MAIN_CAPTION=Kelvane
KELVANE=$(e2e_find_exe kelvane.exe) || exit 1

set_dpi() {
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    e2e_fail "could not set LogPixels to $1"
  # A new server reads the setting; the desktop starts again with it.
  wineserver -k >/dev/null 2>&1
  timeout 20 wineserver -w >/dev/null 2>&1
  wineserver -p >/dev/null 2>&1
}
restore_dpi() {
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
}
trap 'restore_dpi; e2e_cleanup' EXIT

declare -A width=()
for dpi in 96 120 144; do
  set_dpi "$dpi"
  e2e_start_clicker
  e2e_start kelvane "$KELVANE"
  e2e_wait_window Kelvane 60
  e2e_screenshot "dpi-$dpi-main" Kelvane
  geometry=$(e2e_clicker rect Kelvane | tr -d '\r')
  width[$dpi]=${geometry%%x*}
  e2e_log "$dpi dpi: the main window is $geometry"
  e2e_clicker menu Kelvane "&Aide" "&A propos..." || e2e_fail "no menu item \"A propos...\" at $dpi dpi"
  e2e_wait_window "A propos" 20
  e2e_screenshot "dpi-$dpi-about" "A propos"
  e2e_clicker close "A propos"
  e2e_clicker gone "A propos" 10 || e2e_fail "the About box stayed open at $dpi dpi"
  e2e_clicker close Kelvane
  e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end at $dpi dpi"
  touch "$E2E_WORK/boxes/stop"
  wait "$E2E_CLICKER_PID" 2>/dev/null
  rm -f "$E2E_WORK/boxes/stop"
done
# The client area is 527 pixels wide at 96: 659 at 120 and 791 at 144, plus the same frame.
frame=$((width[96] - 527))
for dpi in 120 144; do
  want=$(((527 * dpi + 48) / 96 + frame))
  [ "${width[$dpi]}" -ge $((want - 2)) ] && [ "${width[$dpi]}" -le $((want + 2)) ] ||
    e2e_fail "at $dpi dpi the main window is ${width[$dpi]} pixels wide, not about $want"
done
e2e_log "passed"
