#!/usr/bin/env bash
# Runs a Windows program of the win32 build under Wine, in the build's private prefix.
# The prefix is made on first use; a persistent wineserver keeps later starts fast.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  ) 9>"$WINEPREFIX.lock"
fi
# Never let the program's own wine start the server: it would inherit our
# output and keep the test runner waiting after the test has ended.
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
exec wine "$@"
