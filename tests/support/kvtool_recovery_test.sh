#!/usr/bin/env bash
# kvtool add-recovery / repair / rebuild on a shelf of floppy folders: lost and damaged floppies rebuilt
# byte-identical, a repaired copy read back, too many losses refused with the floppies named.
# Usage: kvtool_recovery_test.sh KVTOOL-COMMAND...   (the command may be an emulator followed by the program)
set -u -o pipefail
export LC_ALL=C  # the program speaks CP1252: match bytes, not characters
kv=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP="$work"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
same() { diff -r "$1" "$2" >/dev/null; }

head -c 3000000 /dev/urandom > "$work/plan.bin"
"${kv[@]}" write --shelf "$work/shelf" --capacity 1457664 "$work/plan.bin" >/dev/null
out=$("${kv[@]}" add-recovery --shelf "$work/shelf" --recovery 2 | tr -d '\r'); rc=$?
check "add-recovery exits 0" '[ $rc -eq 0 ]'
check "add-recovery says which floppies" 'grep -qx "a:.plan.bin.gz Ecriture secours 4 5 ok" <<<"$out"'
check "recovery file 1 on disk-4" '[ -f "$work/shelf/disk-4/plan.bin.gz-secours1" ]'
check "recovery file 2 on disk-5" '[ -f "$work/shelf/disk-5/plan.bin.gz-secours2" ]'
out=$("${kv[@]}" add-recovery --shelf "$work/shelf" --recovery 2 | tr -d '\r'); rc=$?
check "a set with recovery floppies gets no more" '[ $rc -eq 0 ] && [ ! -e "$work/shelf/disk-6" ]'
cp -r "$work/shelf" "$work/orig"
mkdir "$work/intact"
out=$("${kv[@]}" read --shelf "$work/shelf" --dest "$work/intact" | tr -d '\r'); rc=$?
check "the reader passes the recovery floppies by" '[ $rc -eq 0 ] && cmp -s "$work/intact/plan.bin" "$work/plan.bin"'
check "the reader asks for no recovery file" '! grep -q secours <<<"$out"'

# Floppy 2 lost, floppy 3 damaged: a repaired copy reads back, the shelf is only read.
rm -rf "$work/shelf/disk-2"
printf 'XXXX' | dd of="$work/shelf/disk-3/plan.bin.gz.3" bs=1 seek=5000 conv=notrunc status=none
cp -r "$work/shelf" "$work/before"
out=$("${kv[@]}" repair --shelf "$work/shelf" --into "$work/rep" | tr -d '\r'); rc=$?
check "repair exits 0" '[ $rc -eq 0 ]'
check "repair names floppy 2" 'grep -qx "a:.plan.bin.gz.2 : disquette 2 reconstruite" <<<"$out"'
check "repair names floppy 3" 'grep -qx "a:.plan.bin.gz.3 : disquette 3 reconstruite" <<<"$out"'
check "repair leaves the shelf as it was" 'same "$work/before" "$work/shelf"'
mkdir "$work/out"
out=$("${kv[@]}" read --shelf "$work/rep" --dest "$work/out" | tr -d '\r'); rc=$?
check "the repaired copy reads" '[ $rc -eq 0 ] && cmp -s "$work/out/plan.bin" "$work/plan.bin"'

# Each floppy written anew, byte-identical.
out=$("${kv[@]}" rebuild --shelf "$work/shelf" --disk 2 | tr -d '\r'); rc=$?
check "rebuild of a lost floppy exits 0" '[ $rc -eq 0 ]'
check "rebuild names the piece" 'grep -qx "a:.plan.bin.gz.2 : disquette 2 reconstruite" <<<"$out"'
"${kv[@]}" rebuild --shelf "$work/shelf" --disk 3 >/dev/null; rc=$?
check "rebuild of a damaged floppy exits 0" '[ $rc -eq 0 ]'
check "the shelf is the original again" 'same "$work/orig" "$work/shelf"'
rm -rf "$work/shelf/disk-5"
"${kv[@]}" rebuild --shelf "$work/shelf" --disk 5 >/dev/null; rc=$?
check "a recovery floppy is rebuilt" '[ $rc -eq 0 ] && same "$work/orig" "$work/shelf"'
out=$("${kv[@]}" rebuild --shelf "$work/shelf" --disk 1 | tr -d '\r'); rc=$?
check "an intact floppy needs nothing" '[ $rc -eq 0 ] && grep -q "^disquette 1 : rien . reconstruire" <<<"$out"'

# Three floppies lost, two recovery floppies: refused, the floppies named, nothing written.
rm -rf "$work/shelf/disk-1" "$work/shelf/disk-2" "$work/shelf/disk-4"
cp -r "$work/shelf" "$work/before3"
out=$("${kv[@]}" rebuild --shelf "$work/shelf" --disk 1 | tr -d '\r'); rc=$?
check "too many losses exit 1" '[ $rc -eq 1 ]'
check "too many losses name the floppies" 'grep -q "irr.parable : 3 disquettes perdues ou endommag.es pour 2 disquettes de secours, il faut encore 1 des disquettes 1, 2, 4$" <<<"$out"'
check "too many losses change nothing" 'same "$work/before3" "$work/shelf" && [ ! -e "$work/shelf/disk-1.new" ]'
rm -rf "$work/shelf" && cp -r "$work/orig" "$work/shelf"

# Another set's recovery file under the same name is never used.
mkdir "$work/other" && head -c 3000000 /dev/urandom > "$work/other/plan.bin"
"${kv[@]}" write --shelf "$work/othershelf" --capacity 1457664 "$work/other/plan.bin" >/dev/null
"${kv[@]}" add-recovery --shelf "$work/othershelf" --recovery 2 >/dev/null
cp "$work/othershelf/disk-4/plan.bin.gz-secours1" "$work/shelf/disk-4/"
rm -rf "$work/shelf/disk-2"
out=$("${kv[@]}" rebuild --shelf "$work/shelf" --disk 2 | tr -d '\r'); rc=$?
check "a foreign recovery file is left aside" '[ $rc -eq 0 ] && cmp -s "$work/orig/disk-2/plan.bin.gz.2" "$work/shelf/disk-2/plan.bin.gz.2"'
"${kv[@]}" rebuild --shelf "$work/shelf" --disk 4 >/dev/null; rc=$?
check "and the set's own is written in its place" '[ $rc -eq 0 ] && same "$work/orig" "$work/shelf"'

"${kv[@]}" rebuild --shelf "$work/shelf" >/dev/null 2>&1; rc=$?
check "rebuild without --disk exits 2" '[ $rc -eq 2 ]'
"${kv[@]}" add-recovery --shelf "$work/shelf" --recovery 4 >/dev/null 2>&1; rc=$?
check "add-recovery with K = 4 exits 2" '[ $rc -eq 2 ]'

[ $fail -eq 0 ] && echo "kvtool recovery: all checks passed"
exit $fail
