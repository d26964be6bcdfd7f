#!/usr/bin/env bash
# kvtool explains itself: the usage on --help, -h and help; a wrong call's usage on stderr with status 2; a
# capacity too small for a piece refused at once; the text in the terminal's character set; box lines after
# the console text that led to them; write's status from every file of the drop.
# Usage: usage.sh SEPARATE KVTOOL-COMMAND...  (SEPARATE: 1 when the command keeps stdout and stderr apart)
set -u -o pipefail
export LC_ALL=C  # match bytes, not characters
separate=$1
shift
kv=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP="$work"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

for word in --help -h help; do
  out=$("${kv[@]}" $word 2>"$work/err" | tr -d '\r'); rc=$?
  check "$word exits 0" '[ $rc -eq 0 ]'
  for text in "kvtool compress" "kvtool expand" "kvtool write" "kvtool read" "kvtool replace" \
              "--method M" "--shelf DIR" "--capacity BYTES" "--dest FOLDER" "--disk N" "--charset C" \
              '"gzip -1"' '"gzip -9"' "compress    compress" "other text" "default: gzip" "default: 1474560" \
              "Exit status:" "  0  done" "  1  failed" "  2  wrong call"; do
    check "$word shows $text" 'grep -qF -- "$text" <<<"$out"'
  done
  [ "$separate" = 1 ] && check "$word writes nothing on stderr" '[ ! -s "$work/err" ]'
done
# The usage follows the character set too (the commands' texts hold accented letters).
"${kv[@]}" --charset utf-8 help >"$work/help-utf8.txt" 2>&1
check "the usage in utf-8 is valid UTF-8" 'iconv -f UTF-8 -t UTF-8 "$work/help-utf8.txt" >/dev/null'
check "the usage in utf-8 has é as C3 A9" 'grep -q $'"'"'\xc3\xa9'"'"' "$work/help-utf8.txt"'
"${kv[@]}" --charset cp1252 help >"$work/help-cp.txt" 2>&1
check "the usage in cp1252 has é as E9" 'grep -q $'"'"'\xe9'"'"' "$work/help-cp.txt"'
check "the usage in cp1252 has no UTF-8" '! grep -q $'"'"'\xc3\xa9'"'"' "$work/help-cp.txt"'

# Wrong calls: status 2, the whole usage (on stderr when the streams are apart), nothing done.
while IFS= read -r call; do
  out=$(eval "\"\${kv[@]}\" $call" 2>"$work/err" | tr -d '\r'); rc=$?
  check "[$call] exits 2" '[ $rc -eq 2 ]'
  if [ "$separate" = 1 ]; then
    check "[$call] prints nothing on stdout" '[ -z "$out" ]'
    check "[$call] prints the usage on stderr" 'grep -q "^Exit status:" "$work/err" && grep -q "kvtool replace" "$work/err"'
  else
    check "[$call] prints the usage" 'grep -q "^Exit status:" <<<"$out"'
  fi
done <<'CALLS'

nosuchcommand
compress only-one
write --shelf "$work/s1"
write --shelf "$work/s1" --capacity 50 "$work/a.txt"
write --shelf "$work/s1" --capacity 1023 "$work/a.txt"
replace --shelf "$work/s1" --capacity 10 --disk 1 "$work/a.txt"
--charset latin9 help
CALLS
check "a refused capacity makes no floppy" '[ ! -e "$work/s1" ]'

# Console text in the terminal's character set: box lines hold "insérer".
head -c 1600000 /dev/urandom >"$work/big.bin"
printf 'bonjour\n' >"$work/a.txt"
"${kv[@]}" --charset utf-8 write --shelf "$work/s2" "$work/big.bin" >"$work/utf8.txt" 2>&1; rc=$?
check "utf-8 write exits 0" '[ $rc -eq 0 ]'
check "utf-8 output has é as C3 A9" 'grep -q "ins"$'"'"'\xc3\xa9'"'"'"rer la disquette 2" "$work/utf8.txt"'
"${kv[@]}" write --charset cp1252 --shelf "$work/s3" "$work/big.bin" >"$work/cp.txt" 2>&1; rc=$?
check "cp1252 write exits 0" '[ $rc -eq 0 ]'
check "cp1252 output has é as E9" 'grep -q "ins"$'"'"'\xe9'"'"'"rer la disquette 2" "$work/cp.txt"'
check "default capacity is a 1474560-byte floppy" \
  '[ "$(stat -c %s "$work/s3/disk-1/big.bin.gz.1")" -eq 1474560 ]'

if [ "$separate" = 1 ]; then  # the native build reads the locale
  LC_ALL=C.UTF-8 "${kv[@]}" write --shelf "$work/s6" "$work/big.bin" >"$work/locale.txt" 2>&1
  check "a UTF-8 locale gives UTF-8 text" 'grep -q "ins"$'"'"'\xc3\xa9'"'"'"rer la disquette 2" "$work/locale.txt"'
  LC_ALL=C "${kv[@]}" write --shelf "$work/s7" "$work/big.bin" >"$work/c.txt" 2>&1
  check "the C locale gives the program's own bytes" 'grep -q "ins"$'"'"'\xe9'"'"'"rer la disquette 2" "$work/c.txt"'
fi

# The box comes after the text that led to it; the line goes on after it.
tr -d '\r' <"$work/cp.txt" >"$work/cp-lines.txt"
check "box after the first piece" \
  '[ "$(grep -n "big.bin Compression Ecriture .1 $" "$work/cp-lines.txt" | cut -d: -f1)" = 1 ] &&
   [ "$(grep -n "^BOX .*Prochaine disquette" "$work/cp-lines.txt" | cut -d: -f1)" = 2 ] &&
   [ "$(sed -n 3p "$work/cp-lines.txt")" = ".2 ok" ]'

# write exits 0 only when every file of the drop ended in "ok".
"${kv[@]}" write --shelf "$work/s4" "$work/missing.bin" "$work/a.txt" >"$work/out4.txt" 2>&1; rc=$?
check "a failed file among good ones: write exits 1" '[ $rc -eq 1 ]'
check "the good file was still written" '[ -f "$work/s4/disk-1/a.txt.gz" ]'
"${kv[@]}" write --shelf "$work/s5" "$work/a.txt" "$work/a.txt" >/dev/null 2>&1; rc=$?
check "two good files: write exits 0" '[ $rc -eq 0 ]'
exit $fail
