#!/usr/bin/env bash
# The XP import check fails on a program that imports what XP lacks, and names each function and the header's version.
#   check_imports_test.sh CHECKER PROBE_EXE
set -u
checker=$1 probe=$2
out=$(bash "$checker" "$probe")
rc=$?
fail() { echo "FAIL: $*"; echo "--- check output:"; echo "$out"; exit 1; }
[ "$rc" -eq 1 ] || fail "the check exited $rc, not 1, on a program XP cannot load"
for want in 'kernel32!GetTickCount64' 'kernel32!AcquireSRWLockExclusive' 'kernel32!ReleaseSRWLockExclusive' \
  'comctl32!GetWindowSubclass' 'subsystem version 6.0'; do
  grep -qF -- "$want" <<<"$out" || fail "the check does not name $want"
done
# What XP has is not named.
grep -qE 'GetDesktopWindow|!ExitProcess' <<<"$out" && fail "the check names a function XP has"
echo "ok: $(grep -c '!' <<<"$out") imports named"
