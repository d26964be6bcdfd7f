#!/usr/bin/env bash
# The shipped program carries no test hook: no environment variable of ours
# (KELVANE_...) is named in it, so nothing outside can redirect drive A: or
# script it. Test builds set their hooks through platform/hooks.* instead.
#   product_strings.sh PROGRAM.exe
set -u
exe=$1
texts=$(strings -a "$exe") || { echo "product_strings: cannot read $exe"; exit 1; }
# The environment variable the program does read, so that a reading that
# finds nothing is not taken for a pass.
grep -qx 'TEMP' <<<"$texts" || { echo "product_strings: no text found in $exe"; exit 1; }
hooks=$(grep -oE 'KELVANE_[A-Z0-9_]+' <<<"$texts" | sort -u)
if [ -n "$hooks" ]; then
  echo "product_strings: $exe names environment variables of the tests:"
  echo "$hooks"
  exit 1
fi
echo "product_strings: $exe names no environment variable of the tests"
