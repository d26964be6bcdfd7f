#!/usr/bin/env bash
# Keeps a copy of the source tree with every text file in CP1252, for the fuzz build.
#
# The program's texts are Windows-1252 bytes: the other builds compile the UTF-8
# sources with -fexec-charset=CP1252. The fuzz build needs clang (libFuzzer), and
# clang knows no execution charset but UTF-8; it takes the bytes of a string
# literal as they stand in the source, though. So the fuzz build is configured on
# this copy, whose texts are already CP1252, and the program keeps its bytes.
# Only files whose converted content changed are rewritten, so that an
# incremental build recompiles only what changed; files gone from the tree are
# removed from the copy.
set -euo pipefail

src=$(cd "$1" && pwd)
dst=$2
mkdir -p "$dst"
dst=$(cd "$dst" && pwd)

listed=$(mktemp)
trap 'rm -f "$listed" "$dst/.convert.tmp"' EXIT
(cd "$src" && find . \( -path ./build -o -path ./dist -o -path ./.git \) -prune -o -type f -print) | sort >"$listed"

while IFS= read -r f; do
  out="$dst/${f#./}"
  mkdir -p "$(dirname "$out")"
  case "$f" in
    ./tests/fuzz/corpus/*)
      # Seeds are bytes, copied as they are.
      cp "$src/$f" "$dst/.convert.tmp"
      ;;
    *.cpp | *.h | *.in | *.txt | *.cmake | *.ini | *.rc | *.sh | *.dict)
      # Texts that cannot be CP1252 can only be in comments: the other builds
      # refuse them in literals.
      iconv -f UTF-8 -t CP1252//TRANSLIT "$src/$f" >"$dst/.convert.tmp"
      ;;
    *)
      cp "$src/$f" "$dst/.convert.tmp"
      ;;
  esac
  if ! cmp -s "$dst/.convert.tmp" "$out"; then mv "$dst/.convert.tmp" "$out"; fi
done <"$listed"

# Remove what the tree no longer has.
(cd "$dst" && find . -type f ! -name .convert.tmp -print) | sort | comm -13 "$listed" - | while IFS= read -r f; do
  rm -f "$dst/${f#./}"
done
