#!/usr/bin/env bash
# Makes the build's private Wine prefix (once) and starts a persistent wineserver for it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-prefix: making $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  # The server that wineboot started is not persistent: replace it.
  wineserver -k >/dev/null 2>&1 || true
fi
# A persistent server, started with no descriptor of ours: a server started
# by a test's own wine would keep the test's output pipe open, and the test
# runner would wait for it for ever.
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
# The first program of a session starts the prefix's services, which live as
# long as the server and keep the descriptors they were given: start them
# here, apart from any test's output.
setsid wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
