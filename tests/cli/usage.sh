#!/usr/bin/env bash
# kvtool explains itself: the usage on --help, -h and help; a wrong call's usage on stderr with status 2; a
# capacity too small for a piece refused at once; the text in the terminal's character set; box lines after
# the console text that led to them; write's status from every file of the drop.
# Usage: usage.sh SEPARATE KVTOOL-COMMAND...  (SEPARATE: 1 when the command keeps stdout and stderr apart)
# shellcheck disable=SC2034  # rc and out are read inside the quoted conditions that check evaluates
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
  for text in "kvtool compress" "kvtool expand" "kvtool write" "kvtool read" "kvtool replace" "kvtool verify" \
              "--method M" "--shelf DIR" "--capacity BYTES" "--dest FOLDER" "--disk N" "--charset C" \
              '"gzip -1"' '"gzip -9"' "compress    compress" "other text" "default: gzip" "default: 1474560" \
              "Exit status:" "  0  done" "  1  failed" "  2  wrong call"; do
    check "$word shows $text" 'grep -qF -- "$text" <<<"$out"'
  done
  [ "$separate" = 1 ] && check "$word writes nothing on stderr" '[ ! -s "$work/err" ]'
done
# "kvtool COMMAND --help": that command's synopsis first, its help, status 0, nothing on stderr.
for command in compress expand write read replace verify; do
  out=$("${kv[@]}" $command --shelf x --help 2>"$work/err" | tr -d '\r'); rc=$?
  check "$command --help exits 0" '[ $rc -eq 0 ]'
  check "$command --help starts with its synopsis" '[ "$(head -n 1 <<<"$out")" = "usage: kvtool $command $(sed -n "s/^  kvtool $command //p" <<<"$("${kv[@]}" help)" | tr -d '"'"'\r'"'"')" ]'
  check "$command --help is that command's only" '[ "$(grep -c "kvtool" <<<"$out")" = 1 ]'
  [ "$separate" = 1 ] && check "$command --help writes nothing on stderr" '[ ! -s "$work/err" ]'
done

# The usage follows the character set too (the commands' texts hold accented letters).
"${kv[@]}" --charset utf-8 help >"$work/help-utf8.txt" 2>&1
check "the usage in utf-8 is valid UTF-8" 'iconv -f UTF-8 -t UTF-8 "$work/help-utf8.txt" >/dev/null'
check "the usage in utf-8 has é as C3 A9" 'grep -q $'"'"'\xc3\xa9'"'"' "$work/help-utf8.txt"'
"${kv[@]}" --charset cp1252 help >"$work/help-cp.txt" 2>&1
check "the usage in cp1252 has é as E9" 'grep -q $'"'"'\xe9'"'"' "$work/help-cp.txt"'
check "the usage in cp1252 has no UTF-8" '! grep -q $'"'"'\xc3\xa9'"'"' "$work/help-cp.txt"'

# Wrong calls: status 2, a first line that names what is wrong, then the whole usage (on stderr when the
# streams are apart), nothing done. Each row: the call | the first line it prints.
while IFS='|' read -r call first; do
  call=${call% }
  first=${first# }
  first=$(eval "printf '%s' \"$first\"")
  out=$(eval "\"\${kv[@]}\" $call" 2>"$work/err" | tr -d '\r'); rc=$?
  if [ "$separate" = 1 ]; then
    check "[$call] prints nothing on stdout" '[ -z "$out" ]'
    out=$(tr -d '\r' <"$work/err")
  fi
  check "[$call] exits 2" '[ $rc -eq 2 ]'
  check "[$call] first line is: $first (got: $(head -n 1 <<<"$out"))" '[ "$(head -n 1 <<<"$out")" = "$first" ]'
  check "[$call] prints the usage" 'grep -q "^Exit status:" <<<"$out" && grep -q "kvtool replace" <<<"$out"'
done <<'CALLS'
 | kvtool: no command given
nosuchcommand | kvtool: unknown command nosuchcommand
compress only-one | kvtool: a source and a destination file are needed
compress a b c | kvtool: only one source and one destination
compress --bogus a b | kvtool: unknown option --bogus
compress a b --method | kvtool: --method needs a method name
write --bogus | kvtool: unknown option --bogus
write --shelf "$work/s1" | kvtool: write needs at least one FILE
write "$work/a.txt" | kvtool: write needs --shelf DIR
write --shelf "$work/s1" --capacity | kvtool: --capacity needs a number of bytes
write --shelf "$work/s1" --capacity lots "$work/a.txt" | kvtool: --capacity needs a number of bytes
write --shelf "$work/s1" --dest "$work" "$work/a.txt" | kvtool: write takes no --dest
write --shelf "$work/s1" --capacity 50 "$work/a.txt" | kvtool: --capacity 50 cannot hold a piece: a floppy takes one only with 1024 bytes free
write --shelf "$work/s1" --capacity 1023 "$work/a.txt" | kvtool: --capacity 1023 cannot hold a piece: a floppy takes one only with 1024 bytes free
read --shelf "$work/s1" | kvtool: read needs --dest FOLDER
read --shelf "$work/s1" --dest "$work" "$work/a.txt" | kvtool: read takes no FILE
replace --shelf "$work/s1" --disk 1 | kvtool: replace takes one FILE
replace --shelf "$work/s1" --disk 0 "$work/a.txt" | kvtool: --disk needs a floppy number from 1
replace --shelf "$work/s1" "$work/a.txt" | kvtool: replace needs --disk N
replace --shelf "$work/s1" --capacity 10 --disk 1 "$work/a.txt" | kvtool: --capacity 10 cannot hold a piece: a floppy takes one only with 1024 bytes free
verify --shelf "$work/s1" --capacity 5 | kvtool: verify takes no --capacity
verify --dest | kvtool: --dest needs a folder
read --shelf "" --dest "$work" | kvtool: --shelf needs a folder
--charset latin9 help | kvtool: --charset takes utf-8 or cp1252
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
# A failed compress or expand leaves no output file behind (none was there before).
for command in compress expand; do
  "${kv[@]}" $command "$work/missing.bin" "$work/$command-out" >/dev/null 2>&1; rc=$?
  check "$command of a missing file exits 1" '[ $rc -eq 1 ]'
  check "$command of a missing file leaves no output" '[ ! -e "$work/$command-out" ]'
done
printf 'not a gzip stream\n' >"$work/bad.gz"
"${kv[@]}" expand "$work/bad.gz" "$work/bad.out" >/dev/null 2>&1; rc=$?
check "expand of a bad stream exits 1 and leaves no output" '[ $rc -eq 1 ] && [ ! -e "$work/bad.out" ]'

if [ "$separate" = 1 ]; then
  # Names from the command line are the terminal's UTF-8 and print as they were given, beside the
  # program's own accented words.
  mkdir -p "$work/noms"
  printf 'x\n' >"$work/noms/été.txt"
  LC_ALL=C.UTF-8 "${kv[@]}" write --shelf "$work/s8" "$work/noms/été.txt" >"$work/names.txt" 2>&1; rc=$?
  check "a UTF-8 name is written" '[ $rc -eq 0 ] && [ -f "$work/s8/disk-1/été.txt.gz" ]'
  check "a UTF-8 name prints as given" 'grep -qF "$work/noms/été.txt Compression Ecriture ok" "$work/names.txt"'
  LC_ALL=C.UTF-8 "${kv[@]}" read --shelf "$work/s8" --dest "$work/lus" >"$work/names-read.txt" 2>&1
  check "a UTF-8 name read back prints as it is" '! grep -q "Ã" "$work/names-read.txt" && grep -qF "été" "$work/names-read.txt"'

  # Without TEMP and TMP the work archive goes to the user's private folder of the temporary folder,
  # never to a folder shared by every user nor to the machine's root.
  mkdir -p "$work/tmpdir"
  env -u TEMP -u TMP TMPDIR="$work/tmpdir" USER=kvtest "${kv[@]}" write --shelf "$work/s9" "$work/a.txt" >/dev/null 2>&1
  rc=$?
  check "write without TEMP exits 0" '[ $rc -eq 0 ]'
  check "the work folder is the user's, private" '[ "$(stat -c %a "$work/tmpdir/kelvane-kvtest")" = 700 ]'
  check "nothing else is written in the temporary folder" '[ "$(ls -A "$work/tmpdir")" = kelvane-kvtest ]'
  # TMPDIR naming no folder: the system's temporary folder, still a private folder of the user's.
  env -u TEMP -u TMP TMPDIR="$work/no-such-folder" USER="kvtest-$$" "${kv[@]}" write --shelf "$work/s10" "$work/a.txt" \
    >/dev/null 2>&1; rc=$?
  check "write with a TMPDIR that names nothing exits 0" '[ $rc -eq 0 ] && [ -d "/tmp/kelvane-kvtest-$$" ]'
  rm -rf "/tmp/kelvane-kvtest-$$"
fi
exit $fail
