#!/usr/bin/env bash
# Runs every bench_* program of a build folder (default build/bench), bench/replace.sh (the
# replacement of floppy 2, native) and bench/window.sh (the window under Wine), shows what each
# prints, then a summary table. A benchmark adds rows to the table by printing lines of the form
#   summary<TAB>what<TAB>figure<TAB>note
# a program that prints none gets one row with its exit status and time.
set -u
build=${1:-build/bench}
if [ ! -d "$build" ]; then
  echo "bench: no build folder $build" >&2
  exit 2
fi
mapfile -t programs < <(find "$build" -type f -name 'bench_*' -perm -u+x ! -name '*.*' | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench: no bench_* program in $build" >&2
  exit 2
fi
out=$(mktemp)
rows=$(mktemp)
trap 'rm -f "$out" "$rows"' EXIT
status=0
for p in "${programs[@]}"; do
  name=$(basename "$p")
  echo "== $name"
  start=$(date +%s%N)
  "$p" | tee "$out" | grep -v $'^summary\t'
  rc=${PIPESTATUS[0]}
  ms=$((($(date +%s%N) - start) / 1000000))
  took=$((ms / 1000)).$(printf %03d $((ms % 1000)))
  [ $rc -eq 0 ] || status=1
  if grep -q $'^summary\t' "$out"; then
    grep $'^summary\t' "$out" | cut -f2- | sed "s/^/$name\t/" >>"$rows"
  else
    printf '%s\t%s\t%s\t%s\n' "$name" "run" "exit $rc" "${took} s" >>"$rows"
  fi
  [ $rc -eq 0 ] || printf '%s\t%s\t%s\t%s\n' "$name" "run" "exit $rc" "FAILED" >>"$rows"
  echo
done
# The replacement of floppy 2 beside the write of the whole set, native kvtool.
echo "== bench_replace"
bash "$(dirname "$0")/replace.sh" "$build" | tee "$out" | grep -v $'^summary\t'
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
grep $'^summary\t' "$out" | cut -f2- | sed "s/^/bench_replace\t/" >>"$rows"
echo
# The main window under Wine beside native kvtool (skipped, with a row saying so, without Wine).
echo "== bench_window"
bash "$(dirname "$0")/window.sh" "$build" | tee "$out" | grep -v $'^summary\t'
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
grep $'^summary\t' "$out" | cut -f2- | sed "s/^/bench_window\t/" >>"$rows"
echo
echo "== summary"
printf '%-14s %-30s %-18s %s\n' "program" "measure" "figure" "note"
printf '%-14s %-30s %-18s %s\n' "-------" "-------" "------" "----"
while IFS=$'\t' read -r prog what figure note; do
  printf '%-14s %-30s %-18s %s\n' "$prog" "$what" "$figure" "$note"
done <"$rows"
exit $status
