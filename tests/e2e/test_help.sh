#!/usr/bin/env bash
# End to end: "Index" of the Help menu in a Wine prefix without an HTML engine (the help window would show
# blank pages) opens the help's start page, shipped beside kelvane.chm by make dist, in the system's
# browser. The browser Wine hands it to is headless Chromium here, which keeps a screenshot of the page.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init help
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

e2e_clicker close Kelvane
e2e_clicker gone Kelvane 20 || e2e_fail "the program did not end after its window was closed"
e2e_log "passed"
