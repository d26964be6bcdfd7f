#!/usr/bin/env bash
# kvtool write / read / replace on a shelf of floppy folders: exit codes, box lines, bytes restored.
# Usage: kvtool_span_test.sh KVTOOL-COMMAND...   (the command may be an emulator followed by the program)
# shellcheck disable=SC2034  # rc and out are read inside the quoted conditions that check evaluates
set -u -o pipefail
export LC_ALL=C  # the program speaks CP1252: match bytes, not characters
kv=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP="$work"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

head -c 2500000 /dev/urandom > "$work/plan.bin"
printf 'bonjour %.0s' $(seq 1 500) > "$work/lettre.txt"

out=$("${kv[@]}" write --shelf "$work/shelf" --capacity 1457664 "$work/plan.bin" "$work/lettre.txt" | tr -d '\r'); rc=$?
check "write exits 0" '[ $rc -eq 0 ]'
check "write asks for floppy 2" 'grep -q "^BOX .* | Prochaine disquette ,ins.rer la disquette 2 -> OK$" <<<"$out"'
check "write line up to the prompt" 'grep -q "plan.bin Compression Ecriture .1 $" <<<"$out"'
check "write line after the prompt" 'grep -qx ".2 ok" <<<"$out"'
check "piece 1 fills floppy 1" '[ "$(stat -c %s "$work/shelf/disk-1/plan.bin.gz.1")" -eq 1457664 ]'
check "lettre shares floppy 2" '[ -f "$work/shelf/disk-2/lettre.txt.gz" ]'

mkdir "$work/out"
out=$("${kv[@]}" read --shelf "$work/shelf" --dest "$work/out" | tr -d '\r'); rc=$?
check "read exits 0" '[ $rc -eq 0 ]'
check "read asks for piece 2" 'grep -q "Prochain fichier ,ins.rer la disquette contenant a:.plan.bin.gz.2 -> OK$" <<<"$out"'
check "read restores the bytes" 'cmp -s "$work/out/plan.bin" "$work/plan.bin"'

out=$("${kv[@]}" verify --shelf "$work/shelf" | tr -d '\r'); rc=$?
check "verify of an intact set exits 0" '[ $rc -eq 0 ]'
check "verify names every floppy good" '[ "$(grep -c "^disquette [12] : a:.plan.bin.gz.[12] bonne$" <<<"$out")" -eq 2 ]'
check "verify sums up" 'grep -q "^S.rie intacte : 2 disquettes, " <<<"$out"'
out=$("${kv[@]}" verify --shelf "$work/shelf" --source "$work/plan.bin" 2>"$work/err" | tr -d '\r'); rc=$?
check "verify against the original exits 0" '[ $rc -eq 0 ]'
check "verify prints nothing on stderr when it is no terminal" '[ ! -s "$work/err" ]'
mkdir "$work/v2"
cp "$work/plan.bin" "$work/v2/plan.bin"
printf 'Z' >>"$work/v2/plan.bin"  # one byte longer: surely another version
out=$("${kv[@]}" verify --shelf "$work/shelf" --source "$work/v2/plan.bin" | tr -d '\r'); rc=$?
check "verify against another version exits 1" '[ $rc -eq 1 ]'
check "verify says the set is another version" 'grep -q "^S.rie intacte mais d.une autre version : 2 disquettes, " <<<"$out"'
cp "$work/shelf/disk-2/plan.bin.gz.2" "$work/lost"
printf 'XXXX' | dd of="$work/shelf/disk-2/plan.bin.gz.2" bs=1 seek=5000 conv=notrunc status=none
out=$("${kv[@]}" verify --shelf "$work/shelf" --source "$work/plan.bin" | tr -d '\r'); rc=$?
check "verify of a damaged set exits 1" '[ $rc -eq 1 ]'
check "verify names floppy 2" 'grep -q "^S.rie endommag.e : remplacer la disquette 2 (" <<<"$out"'
check "floppy 1 stays good" 'grep -q "^disquette 1 : a:.plan.bin.gz.1 bonne$" <<<"$out"'
cp "$work/lost" "$work/shelf/disk-2/plan.bin.gz.2"
"${kv[@]}" verify --shelf "$work/shelf" --dest x >/dev/null 2>&1; rc=$?
check "verify bad usage exits 2" '[ $rc -eq 2 ]'

rm -rf "$work/shelf/disk-2"
out=$("${kv[@]}" replace --shelf "$work/shelf" --capacity 1457664 --disk 2 "$work/plan.bin" | tr -d '\r'); rc=$?
check "replace exits 0" '[ $rc -eq 0 ]'
check "replace answers No" 'grep -q "remplacer la premi.re ? -> No$" <<<"$out"'
check "replacement piece identical" 'cmp -s "$work/lost" "$work/shelf/disk-2/plan.bin.gz.2"'
check "no blank folder left" '[ ! -e "$work/shelf/disk-2.new" ]'

out=$("${kv[@]}" replace --shelf "$work/shelf" --capacity 1457664 --disk 3 "$work/plan.bin" | tr -d '\r'); rc=$?
check "replace after the last floppy exits 1" '[ $rc -eq 1 ]'
check "replace after the last floppy says so" 'grep -q "^BOX Erreur | Pas de disquette suivante -> OK$" <<<"$out"'

# The progress line: on standard error when it is a terminal (a pseudo-terminal made by script), nothing otherwise.
"${kv[@]}" verify --shelf "$work/shelf" >/dev/null 2>"$work/err"
check "no progress on stderr when it is a file" '[ ! -s "$work/err" ]'
if [ ${#kv[@]} -eq 1 ] && command -v script >/dev/null; then
  script -qec "$(printf '%q ' "${kv[@]}" verify --shelf "$work/shelf") >/dev/null" "$work/tty" >/dev/null 2>&1
  check "progress line on a terminal" 'grep -aq $'"'"'\rV.rification  *[0-9]* %'"'"' "$work/tty"'
  check "progress line blanked at the end" 'grep -aq $'"'"'\r   *\r'"'"' "$work/tty"'
fi
# Two files of one name from two folders: the later one is refused, the first stays on the floppy.
mkdir -p "$work/un" "$work/deux"
printf 'un %.0s' $(seq 1 100) >"$work/un/note.txt"
printf 'deux %.0s' $(seq 1 100) >"$work/deux/note.txt"
out=$("${kv[@]}" write --shelf "$work/shelf2" --capacity 1457664 "$work/un/note.txt" "$work/deux/note.txt" |
  tr -d '\r'); rc=$?
check "two files of one name: write exits 1" '[ $rc -eq 1 ]'
check "the later one is refused" \
  'grep -q "deux.note.txt : un fichier du m.me nom a d.j. .t. .crit dans ce d.p.t, celui-ci n.est pas .crit$" <<<"$out"'
check "the first one is on the floppy" 'gzip -dc <"$work/shelf2/disk-1/note.txt.gz" | cmp -s - "$work/un/note.txt"'

"${kv[@]}" write --shelf "$work/shelf" >/dev/null 2>&1; rc=$?
check "bad usage exits 2" '[ $rc -eq 2 ]'
"${kv[@]}" replace --shelf "$work/shelf" --capacity x --disk 1 "$work/plan.bin" >/dev/null 2>&1; rc=$?
check "bad number exits 2" '[ $rc -eq 2 ]'
# --keep: the floppies of the shelf are used as they are. Floppy 1 holds a file of the user's and an older
# piece 3 of the same name: the older piece goes (and is named), the user's file stays, the set reads back.
mkdir -p "$work/shelf3/disk-1" "$work/out3"
printf 'mes notes %.0s' $(seq 1 100) >"$work/shelf3/disk-1/notes.txt"
cp "$work/shelf3/disk-1/notes.txt" "$work/notes.txt"
head -c 5000 /dev/urandom >"$work/shelf3/disk-1/plan.bin.gz.3"
out=$("${kv[@]}" write --shelf "$work/shelf3" --capacity 1474560 --keep "$work/plan.bin" | tr -d '\r'); rc=$?
check "write --keep exits 0" '[ $rc -eq 0 ]'
check "write --keep names the older piece it removes" 'grep -q "(ancien a:.plan.bin.gz.3 effac.) " <<<"$out"'
check "write --keep leaves the user's file" 'cmp -s "$work/shelf3/disk-1/notes.txt" "$work/notes.txt"'
check "write --keep: the older piece is gone" '[ ! -e "$work/shelf3/disk-1/plan.bin.gz.3" ]'
out=$("${kv[@]}" read --shelf "$work/shelf3" --dest "$work/out3" | tr -d '\r'); rc=$?
check "read after --keep exits 0" '[ $rc -eq 0 ] && cmp -s "$work/out3/plan.bin" "$work/plan.bin"'
out=$("${kv[@]}" write --shelf "$work/shelf4" --capacity 1474560 --no-readback "$work/lettre.txt" | tr -d '\r'); rc=$?
check "write --no-readback exits 0" '[ $rc -eq 0 ] && [ -f "$work/shelf4/disk-1/lettre.txt.gz" ]'
"${kv[@]}" read --shelf "$work/shelf4" --dest "$work/out3" --keep >/dev/null 2>&1; rc=$?
check "read --keep is a wrong call" '[ $rc -eq 2 ]'
# read exits 0 only when every file of the read ended "ok": a damaged whole archive beside a good one.
printf 'pas du gzip' >"$work/shelf4/disk-1/abime.txt.gz"
out=$("${kv[@]}" read --shelf "$work/shelf4" --dest "$work/out3" | tr -d '\r'); rc=$?
check "read with one failed file exits 1" '[ $rc -eq 1 ]'
check "the good file is still restored" 'cmp -s "$work/out3/lettre.txt" "$work/lettre.txt"'
# A 0-byte .gz is no archive: refused in red, never "Ecriture ok" with nothing on the floppy.
: >"$work/vide.gz"
out=$("${kv[@]}" write --shelf "$work/shelf5" --capacity 1474560 "$work/vide.gz" | tr -d '\r'); rc=$?
check "writing a 0-byte .gz exits 1" '[ $rc -eq 1 ] && grep -q "vide.gz est vide (0 octet)" <<<"$out"'
exit $fail
