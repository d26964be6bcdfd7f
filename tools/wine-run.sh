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
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
# The first program of a session starts the prefix's services and desktop,
# which outlive it and keep the descriptors they were given. Our own output
# must not be among them, or whoever reads it (the test runner) would wait
# for ever: the program writes into a file, shown when it ends.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
