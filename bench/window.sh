#!/usr/bin/env bash
# The main window under Wine beside native kvtool, gzip -6 | split and cat | gunzip: the write and
# the read of one 20 MiB set over floppies of 1474560 bytes, and the replacement of its floppy 2,
# timed in interleaved rounds.
#
#   bash bench/window.sh [NATIVE_BUILD]     (default build/bench; BENCH_ROUNDS, default 5, at least 5)
#
# The window (bench_window.exe of the win32 build, the real main window, shown on an Xvfb display)
# and native kvtool use the same floppies: shelf folders on tmpfs (/dev/shm) of 1474560 bytes each,
# the prompts answered at once by the same scripted user. The window's time runs from the drop (or
# the click on "Lire la disquette A:") to the end of the flow; kvtool's, gzip's and cat's are the
# whole command. The same flows also run in the window's process without the window (its console
# into a plain list, no progress shown): "Wine, no window" is the 32-bit code under Wine, and the
# window's own cost is the difference. Each figure: minimum and median over the rounds; ratios of
# the medians. One flow
# at a time: runnable on 2 cores. Lines beginning with "summary\t" feed bench/run.sh.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build/bench}
rounds=${BENCH_ROUNDS:-5}
[ "$rounds" -ge 5 ] 2>/dev/null || rounds=5
win32=$root/build/win32
kvtool=$native/tools/kvtool/kvtool

skip() {
  echo "bench_window: skipped: $*"
  printf 'summary\twindow under Wine\tskipped\t%s\n' "$*"
  exit 0
}
command -v wine >/dev/null && command -v xvfb-run >/dev/null || skip "no wine or xvfb-run"
# One Xvfb display for every Wine program of the run: the prefix's desktop starts with the first of them, and a
# desktop started without a display lets no later program make a window.
if [ "${KELVANE_BENCH_UNDER_XVFB:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env KELVANE_BENCH_UNDER_XVFB=1 bash "$0" "$@"
fi
[ -x "$kvtool" ] || skip "no native kvtool in $native"
if [ ! -f "$win32/CMakeCache.txt" ]; then
  echo "bench_window: configuring the win32 build (first time: a minute or two)"
  cmake -S "$root" -B "$win32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    >/dev/null || skip "the win32 build cannot be configured"
fi
cmake --build "$win32" -j "${JOBS:-2}" --target bench_window >/dev/null || skip "bench_window.exe does not build"
exe=$win32/bench/bench_window.exe

# Work on tmpfs: the floppies, the work archives, the restored files.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/kelvane-bench.XXXXXX")
export WINEPREFIX=$root/build/wineprefix-bench WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [ -n "${coproc_pid:-}" ] && kill "$coproc_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1  # gone before a next run starts its own in the same prefix
  rm -rf "$work"
}
trap cleanup EXIT
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "bench_window: making the Wine prefix $WINEPREFIX (once: about a minute)"
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
fi
# The prefix's services start now, so that they hold none of the pipes below.
setsid wineserver -p </dev/null >/dev/null 2>&1
wine reg query 'HKCU\Software' </dev/null >/dev/null 2>&1

# 20 MiB, mixed: runs of text-like lines and of noise, reproducible.
src=$work/melange.bin
python3 "$root/bench/mixed.py" "$src" 20
# Last changed a day before its sets are written: a replacement makes only the start of the archive.
touch -d '1 day ago' "$src"
mkdir -p "$work/tmp"

# The window, waiting for commands.
coproc BENCH { KELVANE_BENCH_TEMP="$(winpath "$work/tmp")" wine "$exe" 2>"$work/window.err"; }
coproc_pid=$BENCH_PID
read -r -t 120 ready <&"${BENCH[0]}" || skip "the window did not start: $(head -c 300 "$work/window.err")"
[ "${ready%$'\r'}" = ready ] || skip "the window said \"$ready\""

now() { date +%s%N; }
window() {  # window <command> <shelf> <other>: prints the seconds, fails unless ok
  local answer
  echo "$1 $(winpath "$2") $(winpath "$3")" >&"${BENCH[1]}"
  read -r -t 600 answer <&"${BENCH[0]}" || { echo "bench_window: no answer to $1" >&2; return 1; }
  answer=${answer%$'\r'}
  [ "${answer%% *}" = ok ] || { echo "bench_window: $1: $answer" >&2; return 1; }
  set -- $answer
  echo "$2"
}
timed() {  # timed <command...>: prints the seconds the command took, fails with it
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 || return 1
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}
kv_write() { TMPDIR=$work/tmp TEMP=$work/tmp "$kvtool" write --shelf "$work/shelf-k" "$src"; }
kv_read() { TMPDIR=$work/tmp TEMP=$work/tmp "$kvtool" read --shelf "$work/shelf-k" --dest "$work/out-k"; }
kv_replace() {
  TMPDIR=$work/tmp TEMP=$work/tmp "$kvtool" replace --shelf "$work/shelf-k" --disk 2 "$src" >"$work/replace.txt" &&
    grep -q "Ecriture .2 ok" "$work/replace.txt"
}
gz_write() { gzip -6 -c "$src" | split -b 1474560 - "$work/split/part."; }
gz_read() { cat "$work/split"/part.* | gunzip -c >"$work/out-g/melange.bin"; }

declare -A times=()
record() { times[$1]="${times[$1]:-} $2"; }
fail() {
  echo "bench_window: $*" >&2
  printf 'summary\twindow under Wine\tFAILED\t%s\n' "$*"
  exit 1
}
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/shelf-w" "$work/shelf-k" "$work/split" "$work/out-w" "$work/out-k" "$work/out-g"
  mkdir -p "$work/shelf-w" "$work/shelf-k" "$work/split" "$work/out-w" "$work/out-k" "$work/out-g"
  t=$(window write "$work/shelf-w" "$src") || fail "the window's write failed"
  record window-write "$t"
  rm -rf "$work/shelf-b" && mkdir -p "$work/shelf-b"
  t=$(window write-bare "$work/shelf-b" "$src") || fail "the write without the window failed"
  record bare-write "$t"
  t=$(timed kv_write) || fail "kvtool write failed"
  record kvtool-write "$t"
  t=$(window replace "$work/shelf-w" "$src") || fail "the window's replacement of floppy 2 failed"
  record window-replace "$t"
  t=$(timed kv_replace) || fail "kvtool replace failed"
  record kvtool-replace "$t"
  t=$(timed gz_write) || fail "gzip -6 | split failed"
  record gzip-write "$t"
  t=$(window read "$work/shelf-w" "$work/out-w") || fail "the window's read failed"
  record window-read "$t"
  rm -rf "$work/out-b" && mkdir -p "$work/out-b"
  t=$(window read-bare "$work/shelf-b" "$work/out-b") || fail "the read without the window failed"
  record bare-read "$t"
  t=$(timed kv_read) || fail "kvtool read failed"
  record kvtool-read "$t"
  t=$(timed gz_read) || fail "cat | gunzip failed"
  record gzip-read "$t"
  for out in out-w out-b out-k out-g; do
    cmp -s "$src" "$work/$out/melange.bin" || fail "$out: the restored file differs from the original"
  done
  floppies=$(ls "$work/shelf-w" | wc -l)
  echo "round $round: window write ${times[window-write]##* } s, kvtool ${times[kvtool-write]##* } s;" \
    "window read ${times[window-read]##* } s, kvtool ${times[kvtool-read]##* } s ($floppies floppies)"
done
echo quit >&"${BENCH[1]}"

# min and median of a list of seconds
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", v[1], m }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'; }
echo
echo "20 MiB mixed file, $floppies floppies of 1474560 bytes, $rounds interleaved rounds (seconds: min / median)"
for what in write read; do
  read -r wmin wmed <<<"$(stats "${times[window-$what]}")"
  read -r kmin kmed <<<"$(stats "${times[kvtool-$what]}")"
  read -r gmin gmed <<<"$(stats "${times[gzip-$what]}")"
  read -r bmin bmed <<<"$(stats "${times[bare-$what]}")"
  base=$([ $what = write ] && echo "gzip -6 | split" || echo "cat | gunzip")
  printf '  %-5s window %6s / %6s   kvtool %6s / %6s   %-16s %6s / %6s\n' "$what" "$wmin" "$wmed" "$kmin" "$kmed" \
    "$base" "$gmin" "$gmed"
  printf '        Wine, no window %6s / %6s\n' "$bmin" "$bmed"
  printf '        window / kvtool: %s (min %s)   window / %s: %s   kvtool / %s: %s\n' "$(ratio "$wmed" "$kmed")" \
    "$(ratio "$wmin" "$kmin")" "$base" "$(ratio "$wmed" "$gmed")" "$base" "$(ratio "$kmed" "$gmed")"
  printf '        window / the same flow under Wine without the window: %s (min %s)\n' "$(ratio "$wmed" "$bmed")" \
    "$(ratio "$wmin" "$bmin")"
  printf 'summary\twindow %s 20 MiB\t%s s\tmin %s s; kvtool %s s (min %s)\n' "$what" "$wmed" "$wmin" "$kmed" "$kmin"
  printf 'summary\twindow/kvtool %s\t%s\tmin %s; window/%s %s; window/no window %s\n' "$what" \
    "$(ratio "$wmed" "$kmed")" "$(ratio "$wmin" "$kmin")" "$base" "$(ratio "$wmed" "$gmed")" "$(ratio "$wmed" "$bmed")"
done
read -r wmin wmed <<<"$(stats "${times[window-replace]}")"
read -r kmin kmed <<<"$(stats "${times[kvtool-replace]}")"
read -r wwmin wwmed <<<"$(stats "${times[window-write]}")"
read -r kwmin kwmed <<<"$(stats "${times[kvtool-write]}")"
printf '  replace floppy 2: window %6s / %6s   kvtool %6s / %6s\n' "$wmin" "$wmed" "$kmin" "$kmed"
printf '        / the full write: window %s (min %s)   kvtool %s (min %s)\n' "$(ratio "$wmed" "$wwmed")" \
  "$(ratio "$wmin" "$wwmin")" "$(ratio "$kmed" "$kwmed")" "$(ratio "$kmin" "$kwmin")"
printf 'summary\twindow replace 2/write\t%s\tmin %s; %s s against %s s; kvtool %s (min %s)\n' \
  "$(ratio "$wmed" "$wwmed")" "$(ratio "$wmin" "$wwmin")" "$wmed" "$wwmed" "$(ratio "$kmed" "$kwmed")" \
  "$(ratio "$kmin" "$kwmin")"
