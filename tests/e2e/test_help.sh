#!/usr/bin/env bash
# End to end: "Index" of the Help menu and F1, in a Wine prefix as wineboot makes it without a download
# (its system32\gecko holds a plugin folder but no HTML engine, so the help window would show blank
# pages), open the help's start page, shipped beside kelvane.chm by make dist, in the system's browser.
# The program runs with Wine's HTML library enabled, as a user's prefix has it. The browser Wine hands
# the page to is headless Chromium here, which keeps a screenshot of the page.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init help
# The prefix was made with the engine's installer kept out (it would wait for a download); the program
# itself sees Wine's HTML library as an ordinary prefix has it.
export WINEDLLOVERRIDES="mscoree="
[ -d "$WINEPREFIX/drive_c/windows/system32/gecko" ] || e2e_log "note: this prefix has no system32\\gecko folder"
E2E_MAIN_CAPTION=Kelvane
DIST=$E2E_WORK/dist
KELVANE_DIST=$DIST bash "$E2E_ROOT/tools/make-dist.sh" >/dev/null || e2e_fail "make-dist failed"
[ -f "$DIST/index.htm" ] || e2e_fail "make dist ships no help pages"

# The system's browser as Wine finds it (winebrowser tries the commands of this list).
BROWSER_LOG=$E2E_WORK/browser-url.txt
cat >"$E2E_WORK/browser.sh" <<SH
#!/usr/bin/env bash
echo "\$1" >"$BROWSER_LOG.part"
chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$E2E_WORK/chromium" \\
  --window-size=800,600 --screenshot="$E2E_ARTIFACTS/help-browser.png" "\$1" >/dev/null 2>&1
mv "$BROWSER_LOG.part" "$BROWSER_LOG"
SH
chmod +x "$E2E_WORK/browser.sh"
timeout 60 wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$E2E_WORK/browser.sh" /f >/dev/null 2>&1 ||
  e2e_fail "could not set Wine's browser"

e2e_start_clicker
cd "$DIST" || exit 1
e2e_start kelvane Kelvane.exe
cd "$E2E_ROOT" || exit 1
e2e_wait_window Kelvane 60
e2e_clicker menu Kelvane "&Aide" "&Index" || e2e_fail "no menu item \"Index\""
for _ in $(seq 1 300); do
  [ -s "$BROWSER_LOG" ] && break
  sleep 0.2
done
[ -s "$BROWSER_LOG" ] || e2e_fail "Index opened nothing in the browser"
url=$(cat "$BROWSER_LOG")
e2e_log "the browser was asked for $url"
[[ "$url" == file://*"/dist/index.htm" ]] || e2e_fail "the browser was asked for $url, not the shipped index.htm"
[ -s "$E2E_ARTIFACTS/help-browser.png" ] || e2e_fail "the browser made no screenshot of the page"
n=$(e2e_clicker count "Aide de Kelvane" | tr -d '\r')
[ "${n:-0}" = 0 ] || e2e_fail "a blank help window opened as well"
e2e_screenshot help-main Kelvane

# F1 in the main window: the same page in the browser, no blank help window.
rm -f "$BROWSER_LOG"
xdotool key F1
for _ in $(seq 1 300); do
  [ -s "$BROWSER_LOG" ] && break
  sleep 0.2
done
[ -s "$BROWSER_LOG" ] || e2e_fail "F1 opened nothing in the browser"
url=$(cat "$BROWSER_LOG")
[[ "$url" == file://*"/dist/index.htm" ]] || e2e_fail "F1 asked the browser for $url, not the shipped index.htm"
n=$(e2e_clicker count "Aide de Kelvane" | tr -d '\r')
[ "${n:-0}" = 0 ] || e2e_fail "F1 opened a blank help window"
e2e_log "F1 opened $url"

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
