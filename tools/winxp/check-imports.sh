#!/usr/bin/env bash
# Checks that a 32-bit Windows executable can load on Windows XP SP3: every function of its import table is one that
# XP's system DLLs export (the lists of tools/winxp/, less the names of not-on-xp.txt), and its PE header asks for
# subsystem version 5.01 or lower. Prints each missing import as "dll!function" (or "dll!#ordinal") and exits 1.
#   check-imports.sh EXE [LISTS_FOLDER]
set -eu
exe=${1:?usage: check-imports.sh EXE [LISTS_FOLDER]}
lists=${2:-$(cd "$(dirname "$0")" && pwd)}
objdump=${OBJDUMP:-$(command -v i686-w64-mingw32-objdump || command -v objdump || true)}
[ -n "$objdump" ] || { echo "check-imports: no objdump (package binutils-mingw-w64-i686)" >&2; exit 2; }
[ -f "$exe" ] || { echo "check-imports: $exe not found" >&2; exit 2; }
[ -f "$lists/kernel32.txt" ] || { echo "check-imports: no export lists in $lists" >&2; exit 2; }

dump=$("$objdump" -p "$exe") || { echo "check-imports: $objdump cannot read $exe" >&2; exit 2; }
status=0

# The PE header: XP refuses an image whose subsystem version is 6.0 or later.
major=$(printf '%s\n' "$dump" | awk '$1 == "MajorSubsystemVersion" {print $2}')
minor=$(printf '%s\n' "$dump" | awk '$1 == "MinorSubsystemVersion" {print $2}')
if [ -z "$major" ] || [ -z "$minor" ]; then
  echo "check-imports: $exe: no subsystem version in its PE header" >&2
  exit 2
fi
if [ "$major" -gt 5 ] || { [ "$major" -eq 5 ] && [ "$minor" -gt 1 ]; }; then
  echo "$exe: subsystem version $major.$minor is later than Windows XP's 5.01"
  status=1
fi

# Import lines of objdump: "\t<hint/ordinal>\t<name>" under each "DLL Name:" (by name), or a lone ordinal.
missing=$(printf '%s\n' "$dump" | awk -v L="$lists" -v deny="$lists/not-on-xp.txt" '
function load(d,   f, l, t) {
  if (d in loaded) return
  loaded[d] = 1
  f = L "/" d ".txt"
  while ((getline l < f) > 0) {
    if (l ~ /^#/ || l ~ /^[[:space:]]*$/) continue
    split(l, t, " ")
    if (t[1] == "BY-ORDINAL") { name[d " " t[3]] = 1; ord[d " " t[2]] = 1 }
    else if (t[1] == "ORDINAL-ONLY") ord[d " " t[2]] = 1
    else name[d " " t[1]] = 1
  }
  close(f)
}
function denied(d, n,   i) {
  for (i = 1; i <= ndeny; ++i)
    if (dd[i] == d && (dn[i] == n || (dn[i] ~ /\*$/ && index(n, substr(dn[i], 1, length(dn[i]) - 1)) == 1))) return 1
  return 0
}
BEGIN {
  while ((getline l < deny) > 0) {
    if (l ~ /^#/ || l ~ /^[[:space:]]*$/) continue
    split(l, t, " "); ++ndeny; dd[ndeny] = tolower(t[1]); dn[ndeny] = t[2]
  }
}
/^The Import Tables/ { on = 1; next }
/^[A-Z]/ { on = 0 }
on && /DLL Name:/ { d = tolower($3); sub(/\.dll$/, "", d); load(d); next }
on && /^\t[0-9a-f]+\t/ {
  if (NF >= 3) {
    if (!((d " " $3) in name) || denied(d, $3)) print d "!" $3
  } else if (NF == 2 && $2 ~ /^[0-9]+$/) {
    if (!((d " " $2) in ord) || denied(d, "#" $2)) print d "!#" $2
  }
}')
if [ -n "$missing" ]; then
  echo "$exe imports functions that Windows XP SP3 lacks:"
  printf '%s\n' "$missing" | sed 's/^/  /'
  status=1
fi
[ "$status" -eq 0 ] && echo "$exe: every import is on Windows XP SP3, subsystem version $major.$minor"
exit "$status"
