#!/usr/bin/env bash
# kvtool write / read / verify / replace on a folder of floppy images: the standard FAT tools' verdict, the pieces.
# Usage: kvtool_images_test.sh KVTOOL-COMMAND...   (the command may be an emulator followed by the program)
# shellcheck disable=SC2034  # rc and out are read inside the quoted conditions that check evaluates
set -u -o pipefail
export LC_ALL=C  # the program speaks CP1252: match bytes, not characters
kv=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP="$work"
export MTOOLS_SKIP_CHECK=1
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
have() { command -v "$1" >/dev/null 2>&1; }

head -c 2500000 /dev/urandom >"$work/plan.bin"
printf 'bonjour %.0s' $(seq 1 500) >"$work/lettre.txt"
img=$work/images
mkdir "$img"

# ---- the same drop on floppies and as images
out=$("${kv[@]}" write --shelf "$work/shelf" --capacity 1457664 "$work/plan.bin" "$work/lettre.txt" | tr -d '\r'); rc=$?
check "write on floppies exits 0" '[ $rc -eq 0 ]'
out=$("${kv[@]}" write --images "$img" --format 1440 "$work/plan.bin" "$work/lettre.txt" | tr -d '\r'); rc=$?
check "write as images exits 0" '[ $rc -eq 0 ]'
check "write as images shows no prompt" '! grep -q "^BOX" <<<"$out"'
check "write as images: the console line as on floppies" 'grep -q "plan.bin Compression Ecriture .1 .2 ok$" <<<"$out"'
check "two images named after the first file" '[ "$(ls "$img")" = "$(printf "plan.bin-1.img\nplan.bin-2.img")" ]'
for n in 1 2; do
  check "image $n is a 1.44 MB floppy" '[ "$(stat -c %s "$img/plan.bin-$n.img")" -eq 1474560 ]'
  if have fsck.fat; then
    check "image $n passes fsck.fat -n" 'fsck.fat -n "$img/plan.bin-$n.img" >"$work/fsck" 2>&1'
  fi
done
if have mcopy; then
  for piece in 1/plan.bin.gz.1 2/plan.bin.gz.2 2/lettre.txt.gz; do
    n=${piece%%/*} name=${piece#*/}
    rm -f "$work/got"
    mcopy -n -i "$img/plan.bin-$n.img" "::$name" "$work/got" 2>/dev/null
    check "mcopy gives $name of image $n, the piece of floppy $n" 'cmp -s "$work/got" "$work/shelf/disk-$n/$name"'
  done
  check "mdir lists the long names of image 2" '[ "$(mdir -b -i "$img/plan.bin-2.img" :: 2>/dev/null | sed "s|^::/||" | sort | tr "\n" " ")" = "lettre.txt.gz plan.bin.gz.2 " ]'
fi

# ---- reading and checking the images
mkdir "$work/out"
out=$("${kv[@]}" read --images "$img" --dest "$work/out" | tr -d '\r'); rc=$?
check "read exits 0" '[ $rc -eq 0 ]'
check "read shows no prompt" '! grep -q "^BOX" <<<"$out"'
check "read restores the bytes" 'cmp -s "$work/out/plan.bin" "$work/plan.bin"'
out=$("${kv[@]}" verify --images "$img" --source "$work/plan.bin" | tr -d '\r'); rc=$?
check "verify of the images exits 0" '[ $rc -eq 0 ]'
check "verify names both floppies good" '[ "$(grep -c "^disquette [12] : a:.plan.bin.gz.[12] bonne$" <<<"$out")" -eq 2 ]'

# ---- a damaged floppy 2 replaced: image 2 written anew, image 1 left as it was
cp "$img/plan.bin-1.img" "$work/keep1.img"
cp "$work/shelf/disk-2/plan.bin.gz.2" "$work/lost"
printf 'XXXX' | dd of="$img/plan.bin-2.img" bs=1 seek=300000 conv=notrunc status=none
out=$("${kv[@]}" verify --images "$img" --source "$work/plan.bin" | tr -d '\r'); rc=$?
check "verify of a damaged image exits 1" '[ $rc -eq 1 ]'
check "verify names floppy 2" 'grep -q "^S.rie endommag.e : remplacer la disquette 2 (" <<<"$out"'
out=$("${kv[@]}" replace --images "$img" --disk 2 "$work/plan.bin" | tr -d '\r'); rc=$?
check "replace exits 0" '[ $rc -eq 0 ]'
check "replace answers No, then puts floppy 1 in" 'grep -q "remplacer la premi.re ? -> No$" <<<"$out" && grep -q "pr.c.dante . celle d.fectueuse -> OK$" <<<"$out"'
check "replace asks for no floppy" '! grep -q "ins.rer la disquette" <<<"$out"'
check "image 1 is left byte for byte" 'cmp -s "$work/keep1.img" "$img/plan.bin-1.img"'
check "no temporary file left beside the images" '[ "$(ls "$img" | wc -l)" -eq 2 ]'
if have mcopy; then
  rm -f "$work/got"
  mcopy -n -i "$img/plan.bin-2.img" ::plan.bin.gz.2 "$work/got" 2>/dev/null
  check "the replacement piece is the lost one" 'cmp -s "$work/got" "$work/lost"'
fi
if have fsck.fat; then check "the new image 2 passes fsck.fat -n" 'fsck.fat -n "$img/plan.bin-2.img" >"$work/fsck" 2>&1'; fi
out=$("${kv[@]}" verify --images "$img" | tr -d '\r'); rc=$?
check "verify after the replacement exits 0" '[ $rc -eq 0 ]'

# ---- recovery floppies as images: added, then a damaged floppy 1 rebuilt from them
head -c 600000 /dev/urandom >"$work/court.bin"
out=$("${kv[@]}" write --images "$work/rec" "$work/court.bin" | tr -d '\r'); rc=$?
check "write of a one-floppy set exits 0" '[ $rc -eq 0 ]'
out=$("${kv[@]}" add-recovery --images "$work/rec" --recovery 1 | tr -d '\r'); rc=$?
check "add-recovery on images exits 0" '[ $rc -eq 0 ]'
check "the recovery floppy is image 2" '[ "$(ls "$work/rec" | tr "\n" " ")" = "court.bin-1.img court.bin-2.img " ]'
if have fsck.fat; then check "the recovery image passes fsck.fat -n" 'fsck.fat -n "$work/rec/court.bin-2.img" >"$work/fsck" 2>&1'; fi
cp "$work/rec/court.bin-1.img" "$work/rec1"
cp "$work/rec/court.bin-2.img" "$work/rec2"
printf 'XXXX' | dd of="$work/rec/court.bin-1.img" bs=1 seek=100000 conv=notrunc status=none
out=$("${kv[@]}" rebuild --images "$work/rec" --disk 1 | tr -d '\r'); rc=$?
check "rebuild on images exits 0" '[ $rc -eq 0 ]'
check "the recovery image is left byte for byte" 'cmp -s "$work/rec2" "$work/rec/court.bin-2.img"'
mkdir "$work/outrec"
out=$("${kv[@]}" read --images "$work/rec" --dest "$work/outrec" | tr -d '\r'); rc=$?
check "the rebuilt set reads back" '[ $rc -eq 0 ] && cmp -s "$work/outrec/court.bin" "$work/court.bin"'
# A recovery file as large as a full floppy's piece does not fit on a floppy image: refused, nothing written.
cp "$img"/plan.bin-*.img "$work/"
out=$("${kv[@]}" add-recovery --images "$img" --recovery 1 2>"$work/err" | tr -d '\r'); rc=$?
# (Wine's runner may hand the program's stderr to stdout.)
check "add-recovery that does not fit exits 1, naming the image" '[ $rc -eq 1 ] && cat "$work/err" - <<<"$out" | grep -q "plan.bin-3.img cannot be written"'
check "and leaves the set's images as they were" 'cmp -s "$work/plan.bin-1.img" "$img/plan.bin-1.img" && cmp -s "$work/plan.bin-2.img" "$img/plan.bin-2.img" && [ ! -e "$img/plan.bin-3.img" ]'

# ---- other formats
out=$("${kv[@]}" write --images "$work/i720" --format 720 "$work/plan.bin" | tr -d '\r'); rc=$?
check "write on 720 KB images exits 0" '[ $rc -eq 0 ] && [ "$(stat -c %s "$work/i720/plan.bin-1.img")" -eq 737280 ]'
check "720 KB: four images" '[ "$(ls "$work/i720" | wc -l)" -eq 4 ]'
if have fsck.fat; then check "the 720 KB image passes fsck.fat -n" 'fsck.fat -n "$work/i720/plan.bin-1.img" >"$work/fsck" 2>&1'; fi
mkdir "$work/out720"
out=$("${kv[@]}" read --images "$work/i720" --dest "$work/out720" | tr -d '\r'); rc=$?
check "720 KB images read back" '[ $rc -eq 0 ] && cmp -s "$work/out720/plan.bin" "$work/plan.bin"'

# ---- images made by the standard tools, filled by mcopy with the floppies' pieces
if have mkfs.fat && have mcopy; then
  mkdir "$work/made" "$work/outmade"
  for n in 1 2; do
    mkfs.fat -C "$work/made/plan.bin-$n.img" 1440 >/dev/null
    for f in "$work/shelf/disk-$n"/*; do mcopy -i "$work/made/plan.bin-$n.img" "$f" :: ; done
  done
  out=$("${kv[@]}" read --images "$work/made" --dest "$work/outmade" | tr -d '\r'); rc=$?
  check "read of images made by mkfs.fat and mcopy exits 0" '[ $rc -eq 0 ]'
  check "they give the bytes back" 'cmp -s "$work/outmade/plan.bin" "$work/plan.bin"'
fi

# ---- misuse
"${kv[@]}" write --images "$img" --shelf "$work/shelf" "$work/plan.bin" >/dev/null 2>&1; rc=$?
check "--images with --shelf exits 2" '[ $rc -eq 2 ]'
"${kv[@]}" write --images "$img" --format 1000 "$work/plan.bin" >/dev/null 2>&1; rc=$?
check "--format 1000 exits 2" '[ $rc -eq 2 ]'
"${kv[@]}" write --shelf "$work/shelf" --format 720 "$work/plan.bin" >/dev/null 2>&1; rc=$?
check "--format without --images exits 2" '[ $rc -eq 2 ]'

exit $fail
