#!/usr/bin/env bash
# kvtool with recovery floppies on a shelf: write --recovery 2 adds two recovery floppies after the pieces; read
# gives the file back byte for byte with any two floppies' folders gone (disk-1 among them) or a piece damaged,
# naming the floppies rebuilt; three gone is refused with the floppies named and nothing restored; rebuild --disk N
# writes a lost data floppy anew, byte-identical.
# Usage: recovery.sh KVTOOL
set -u -o pipefail
export LC_ALL=C
kv=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP="$work"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

head -c 400000 /dev/urandom >"$work/donnees.bin"
"$kv" write --shelf "$work/shelf" --capacity 100000 --recovery 2 "$work/donnees.bin" >"$work/write.txt" 2>&1
check "write --recovery 2 exits 0" '[ $? -eq 0 ]'
# (each box's line comes between the console's words)
check "write names both recovery floppies" 'grep -q "^secours1 $" "$work/write.txt" && grep -q "^secours2 ok$" "$work/write.txt"'
check "five data floppies and two recovery floppies" '[ -f "$work/shelf/disk-5/donnees.bin.gz.5" ] && [ -f "$work/shelf/disk-7/donnees.bin.gz-secours2" ]'

read_with() {  # read_with NAME: reads the shelf copy NAME into its own folder
  mkdir -p "$work/out-$1"
  "$kv" read --shelf "$work/$1" --dest "$work/out-$1" >"$work/read-$1.txt" 2>&1
}
cp -r "$work/shelf" "$work/two"
rm -rf "$work/two/disk-1" "$work/two/disk-4"
read_with two
check "two floppies lost: the file is restored exactly" 'cmp -s "$work/out-two/donnees.bin" "$work/donnees.bin"'
check "the floppies rebuilt are named" 'grep -q "(disquette 1 reconstruite) (disquette 4 reconstruite)" "$work/read-two.txt"'

cp -r "$work/shelf" "$work/damaged"
printf 'X' | dd of="$work/damaged/disk-3/donnees.bin.gz.3" bs=1 seek=5000 conv=notrunc 2>/dev/null
read_with damaged
check "a damaged piece: the file is restored exactly" 'cmp -s "$work/out-damaged/donnees.bin" "$work/donnees.bin"'
check "the damaged floppy is named" 'grep -q "(disquette 3 endommag.e) (disquette 3 reconstruite)" "$work/read-damaged.txt"'

cp -r "$work/shelf" "$work/three"
rm -rf "$work/three/disk-2" "$work/three/disk-3" "$work/three/disk-6"
read_with three
check "three lost: refused" '[ $? -ne 0 ] && [ ! -e "$work/out-three/donnees.bin" ]'
check "three lost: the floppies still needed are named" 'grep -q "il en faut encore 1 parmi disquette 2 (a:.donnees.bin.gz.2), disquette 3 (a:.donnees.bin.gz.3), disquette de secours 1" "$work/read-three.txt"'

cp -r "$work/shelf" "$work/lost"
rm -rf "$work/lost/disk-2"
"$kv" rebuild --shelf "$work/lost" --disk 2 >"$work/rebuild.txt" 2>&1
check "rebuild --disk 2 exits 0" '[ $? -eq 0 ]'
check "rebuild writes disk-2 byte-identical" 'cmp -s "$work/lost/disk-2/donnees.bin.gz.2" "$work/shelf/disk-2/donnees.bin.gz.2"'

[ $fail -eq 0 ] && echo "recovery: all checks passed"
exit $fail
