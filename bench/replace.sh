#!/usr/bin/env bash
# Native kvtool: the replacement of floppy 2 of a 20 MiB set beside the write of the whole set, over
# floppies of 1474560 bytes on tmpfs, timed in interleaved rounds.
#
#   bash bench/replace.sh [NATIVE_BUILD]     (default build/bench; BENCH_ROUNDS, default 5, at least 5;
#                                             BENCH_REPLACE_MIB, default 20)
#
# Each round writes the set, then replaces floppy 2 twice: once from the file as it was when the set
# was written (last changed a day before: only the start of the archive is made again), once after
# the file was touched (written since the set: the whole archive is made again, to compare its
# length). Each figure: minimum and median over the rounds; ratios of the medians. One command at a
# time: runnable on 2 cores. Lines beginning with "summary\t" feed bench/run.sh.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build/bench}
rounds=${BENCH_ROUNDS:-5}
[ "$rounds" -ge 5 ] 2>/dev/null || rounds=5
mib=${BENCH_REPLACE_MIB:-20}
kvtool=$native/tools/kvtool/kvtool
if [ ! -x "$kvtool" ]; then
  echo "bench_replace: skipped: no native kvtool in $native"
  printf 'summary\treplace floppy 2\tskipped\tno native kvtool\n'
  exit 0
fi
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/kelvane-replace.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/melange.bin
python3 "$root/bench/mixed.py" "$src" "$mib"
mkdir -p "$work/tmp"
age() { touch -d '1 day ago' "$src"; }
now() { date +%s%N; }
timed() {  # timed <command...>: prints the seconds the command took, fails with it
  local start end
  start=$(now)
  "$@" >"$work/out.txt" 2>&1 || return 1
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}
kv() { TMPDIR=$work/tmp TEMP=$work/tmp "$kvtool" "$@"; }
fail() {
  echo "bench_replace: $*" >&2
  printf 'summary\treplace floppy 2\tFAILED\t%s\n' "$*"
  exit 1
}
declare -A times=()
record() { times[$1]="${times[$1]:-} $2"; }
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/shelf" && mkdir -p "$work/shelf"
  age
  t=$(timed kv write --shelf "$work/shelf" "$src") || fail "kvtool write failed"
  record write "$t"
  cp "$work/shelf/disk-2/melange.bin.gz.2" "$work/lost"
  t=$(timed kv replace --shelf "$work/shelf" --disk 2 "$src") || fail "kvtool replace failed"
  grep -q "Ecriture .2 ok" "$work/out.txt" || fail "the replacement did not end in ok: $(tail -1 "$work/out.txt")"
  cmp -s "$work/shelf/disk-2/melange.bin.gz.2" "$work/lost" || fail "the replaced piece differs from the lost one"
  record replace "$t"
  touch "$src"
  t=$(timed kv replace --shelf "$work/shelf" --disk 2 "$src") || fail "kvtool replace (whole) failed"
  grep -q "Ecriture .2 ok" "$work/out.txt" || fail "the whole replacement did not end in ok"
  cmp -s "$work/shelf/disk-2/melange.bin.gz.2" "$work/lost" || fail "the replaced piece differs from the lost one"
  record whole "$t"
  floppies=$(ls "$work/shelf" | wc -l)
  echo "round $round: write ${times[write]##* } s; replace floppy 2 ${times[replace]##* } s;" \
    "replace floppy 2 of a file written since ${times[whole]##* } s ($floppies floppies)"
done
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", v[1], m }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'; }
read -r wmin wmed <<<"$(stats "${times[write]}")"
read -r rmin rmed <<<"$(stats "${times[replace]}")"
read -r fmin fmed <<<"$(stats "${times[whole]}")"
echo
echo "$mib MiB mixed file, $floppies floppies of 1474560 bytes, $rounds interleaved rounds (seconds: min / median)"
printf '  kvtool write of the set                          %6s / %6s\n' "$wmin" "$wmed"
printf '  kvtool replace floppy 2                          %6s / %6s   / write: %s (min %s)\n' "$rmin" "$rmed" \
  "$(ratio "$rmed" "$wmed")" "$(ratio "$rmin" "$wmin")"
printf '  kvtool replace floppy 2, file written since set  %6s / %6s   / write: %s (min %s)\n' "$fmin" "$fmed" \
  "$(ratio "$fmed" "$wmed")" "$(ratio "$fmin" "$wmin")"
printf 'summary\treplace floppy 2 %s MiB\t%s s\tmin %s s; write %s s (min %s)\n' "$mib" "$rmed" "$rmin" "$wmed" "$wmin"
printf 'summary\treplace 2/write\t%s\tmin %s; file written since the set: %s (%s s)\n' "$(ratio "$rmed" "$wmed")" \
  "$(ratio "$rmin" "$wmin")" "$(ratio "$fmed" "$wmed")" "$fmed"
