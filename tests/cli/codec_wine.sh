#!/usr/bin/env bash
# kvtool.exe under Wine: a compress/expand round trip, checked with the system's gzip when it is there.
# Usage: codec_wine.sh WINE_RUN KVTOOL_EXE WORKDIR
set -u
export LC_ALL=C
run=$1
kvtool=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
cp "$kvtool" kvtool.exe
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

seq 1 200000 | awk '{ printf "%d disquette fichier %d\n", $1, $1 * 17 % 1000 }' >input.bin
head -c 300000 /dev/urandom >>input.bin

bash "$run" kvtool.exe compress input.bin input.gz || fail "compress exit $?"
if command -v gzip >/dev/null; then
  gzip -t input.gz || fail "gzip -t refuses the stream"
  gzip -dc input.gz | cmp -s - input.bin || fail "gzip -dc does not give the input back"
  gzip -n -c input.bin >other.gz
  bash "$run" kvtool.exe expand other.gz other.bin || fail "expand of gzip -n output"
  cmp -s other.bin input.bin || fail "gzip -n stream expanded to other bytes"
fi
bash "$run" kvtool.exe expand input.gz back.bin || fail "expand exit $?"
cmp -s back.bin input.bin || fail "round trip changed the bytes"
# An existing destination is replaced only by a checked result, and kept on a failure.
printf 'ancien contenu\r\n' >kept.txt
head -c 1000 /dev/urandom >notgzip.bin
bash "$run" kvtool.exe expand notgzip.bin kept.txt >out.txt; rc=$?
[ $rc -eq 1 ] || fail "expand of a non-gzip file: exit $rc"
[ "$(cat kept.txt)" = "$(printf 'ancien contenu\r')" ] || fail "a failed expansion changed the existing file"
grep -q "^rien n'a .t. restaur. : kept.txt est rest. tel quel" out.txt || fail "no closing line: $(cat out.txt)"
bash "$run" kvtool.exe expand input.gz kept.txt || fail "expand over an existing file: exit $?"
cmp -s kept.txt input.bin || fail "the existing file was not replaced by the result"
leftovers=$(find . -maxdepth 1 \( -name '*~kv*' -o -name '*kelvane-restauration*' \) -printf '%f ')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
bash "$run" kvtool.exe compress missing.bin x.gz >out.txt; rc=$?
[ $rc -eq 1 ] || fail "missing source: exit $rc"
grep -q "^impossible d'ouvrir missing.bin en lecture" out.txt || fail "missing source printed: $(cat out.txt)"

cd / && rm -rf "$work"
[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "codec cli under Wine: all checks passed"
