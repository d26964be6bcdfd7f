#!/usr/bin/env bash
# kvtool compress/expand against the system's gzip: its streams test sound, expand to the input,
# come out the same twice, and a 10-byte-header stream from gzip -n expands.
# Usage: codec.sh KVTOOL WORKDIR
set -u
export LC_ALL=C
kvtool=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }

# A generated input: about 4 MB of text-like lines and 512 KB of noise.
seq 1 250000 | awk '{ printf "%d disquette %s fichier %d, archive morceau %d\n", $1, ($1 % 7 ? "la" : "une"), $1 * 31 % 1000, $1 % 97 }' >input.bin
head -c 524288 /dev/urandom >>input.bin
seq 1 20000 >>input.bin

out=$("$kvtool" compress input.bin input.gz); rc=$?
[ $rc -eq 0 ] || fail "compress exit $rc"
[ -z "$out" ] || fail "compress printed: $out"
gzip -t input.gz || fail "gzip -t refuses the stream"
gzip -dc input.gz | cmp -s - input.bin || fail "gzip -dc does not give the input back"
[ "$(byte input.gz 3)" = 0 ] || fail "FLG is not 0"
[ "$(byte input.gz 9)" = 3 ] || fail "OS is not 3"
"$kvtool" compress input.bin again.gz || fail "second compress"
cmp -s input.gz again.gz || fail "compressing twice gave other bytes"

for level in 1 9; do
  "$kvtool" compress --method "gzip -$level" input.bin l$level.gz || fail "compress at level $level"
  gzip -t l$level.gz || fail "gzip -t refuses level $level"
  want=$([ $level = 1 ] && echo 4 || echo 2)
  [ "$(byte l$level.gz 8)" = "$want" ] || fail "XFL at level $level"
done

"$kvtool" expand input.gz back.bin || fail "expand exit $?"
cmp -s back.bin input.bin || fail "expand does not give the input back"

# Another writer, without a stored name: the 10-byte header it writes.
gzip -n -9 -c input.bin >other.gz
[ "$(byte other.gz 3)" = 0 ] || fail "gzip -n wrote header fields"
"$kvtool" expand other.gz other.bin || fail "expand of gzip -n output"
cmp -s other.bin input.bin || fail "gzip -n stream expanded to other bytes"

# The standard tool's own header stores the name: it is skipped, and the output keeps
# the name it was given. Several members one after the other expand as gzip -dc does.
cp input.bin named.bin && gzip -f named.bin
out=$("$kvtool" expand named.bin.gz restored.out); rc=$?
[ $rc -eq 0 ] || fail "expand of a named stream: exit $rc: $out"
cmp -s restored.out input.bin || fail "named stream expanded to other bytes"
[ ! -e named.bin ] || fail "the stored name was used for the output"
printf 'une deuxième partie\n' | gzip -c >part2.gz
cat named.bin.gz part2.gz >members.gz
"$kvtool" expand members.gz members.out || fail "expand of two members: exit $?"
gzip -dc members.gz | cmp -s - members.out || fail "two members expanded to other bytes than gzip -dc"

# A failed expansion leaves the file already under the destination's name as it was,
# and nothing beside it; a file that is no gzip stream leaves no empty output behind.
printf 'ancien contenu\n' >kept.txt
head -c 1000 /dev/urandom >notgzip.bin
out=$("$kvtool" expand notgzip.bin kept.txt); rc=$?
[ $rc -eq 1 ] || fail "expand of a non-gzip file: exit $rc"
[ "$(cat kept.txt)" = "ancien contenu" ] || fail "a failed expansion changed the existing file"
printf '%s\n' "$out" | tail -n 1 | grep -q "^rien n'a .t. restaur. : kept.txt est rest. tel quel$" || fail "closing line: $out"
out=$("$kvtool" expand notgzip.bin fresh.out); rc=$?
[ $rc -eq 1 ] && [ ! -e fresh.out ] || fail "a failed expansion left fresh.out behind (exit $rc)"
leftovers=$(find . -maxdepth 1 \( -name '*~kv*' -o -name '*kelvane-restauration*' \) -printf '%f ')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"

# Empty input: the 20-byte stream.
: >empty.bin
"$kvtool" compress empty.bin empty.gz || fail "compress of an empty file"
[ "$(od -An -tx1 empty.gz | tr -d ' \n')" = 1f8b080000000000000303000000000000000000 ] || fail "empty stream: $(od -An -tx1 empty.gz)"
"$kvtool" expand empty.gz empty.out && [ ! -s empty.out ] || fail "empty stream does not expand to nothing"

# Failures and usage.
out=$("$kvtool" compress missing.bin x.gz); rc=$?
[ $rc -eq 1 ] || fail "missing source: exit $rc"
[ "$(printf '%s\n' "$out" | head -n 1)" = "impossible d'ouvrir missing.bin en lecture" ] || fail "missing source printed: $out"
"$kvtool" compress only-one 2>usage.txt; rc=$?
[ $rc -eq 2 ] || fail "bad usage: exit $rc"
grep -q "^usage: kvtool compress" usage.txt || fail "no usage line"
"$kvtool" expand --method 2>/dev/null; [ $? -eq 2 ] || fail "--method without a name"

cd / && rm -rf "$work"
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "codec cli: all checks passed"
