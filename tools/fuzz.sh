#!/usr/bin/env bash
# Runs every fuzz target for a set time, all at once, each from its seeds in
# tests/fuzz/corpus and from what earlier runs found (build/fuzz/corpus), and
# prints a summary with the executions of each. A target that finds a crash,
# a hang, a leak or a sanitizer report leaves the input in build/fuzz/crashes
# and the command that replays it is printed; the script then fails.
# FUZZ_WORKERS (default 1) is the number of processes shared among the
# targets, each target's share by what one of its runs costs (see weight):
# a target given more than one fuzzes with them together (libFuzzer's fork
# mode), sharing what they find. Every target has one at least.
#   tools/fuzz.sh FUZZ-BUILD-FOLDER SECONDS [TARGET...]
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_gzip_expand fuzz_span fuzz_install_ini fuzz_history fuzz_console fuzz_recovery fuzz_floppyimg)

total=${FUZZ_WORKERS:-1}
bin=$build/cmake/tests/fuzz
crashes=$build/crashes
logs=$build/logs
mkdir -p "$crashes" "$logs"

symbolizer=$(command -v llvm-symbolizer || ls /usr/lib/llvm-*/bin/llvm-symbolizer 2>/dev/null | tail -n 1 || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:malloc_context_size=8:max_malloc_fill_size=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The largest input of each target: a stream past the expander's 32768-byte
# read-ahead, a set of span pieces, an install.ini past its reader's
# 4096-byte buffer; for the console, enough for messages past its 2000-byte
# buffer (reached by repeating and padding) while each run stays short; for
# floppy images, a small floppy whole (its tables alone are padded to it).
max_len() {
  case $1 in
    fuzz_gzip_expand) echo 65536 ;;
    fuzz_span) echo 16384 ;;
    fuzz_install_ini) echo 8192 ;;
    fuzz_console) echo 1024 ;;
    fuzz_recovery) echo 4096 ;;
    fuzz_floppyimg) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# A target's share of the processes, by how slow its runs are: install.ini's
# run writes the file and deletes a shortcut per entry, a set of span pieces
# is written out and read back; history and console runs stay in memory.
# Measured here, one process each: install.ini about 1200 runs a second,
# span 2500, gzip and console 4800, history 8000; recovery (a header, then a
# small set surveyed and rebuilt on files) like span; a floppy image, listed,
# read, written and read again in memory, about 1500.
weight() {
  case $1 in
    fuzz_install_ini) echo 6 ;;
    fuzz_floppyimg) echo 4 ;;
    fuzz_span | fuzz_recovery) echo 3 ;;
    *) echo 2 ;;
  esac
}
weights=0
for t in "${targets[@]}"; do weights=$((weights + $(weight "$t"))); done
workers_of() {
  local n=$((total * $(weight "$1") / weights))
  [ $n -ge 1 ] || n=1
  echo $n
}

# The program's texts must be the same Windows-1252 bytes as in the product
# (texts/ writes them so): "é" is one byte 0xE9.
if ! LC_ALL=C grep -q $'D\xe9compression' "$bin/fuzz_span"; then
  echo "fuzz: the fuzz build's texts are not in Windows-1252 (see texts/README.md)"
  exit 1
fi

pids=()
for t in "${targets[@]}"; do
  [ -x "$bin/$t" ] || { echo "fuzz: $bin/$t is not built (make fuzz-build)"; exit 1; }
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  dict=()
  [ -f "$root/tests/fuzz/$t.dict" ] && dict=(-dict="$root/tests/fuzz/$t.dict")
  # The run starts from the seeds and what earlier runs found, and adds what
  # it finds there: the seeds of the repository are never written to.
  cp -n "$root/tests/fuzz/corpus/$t"/* "$corpus"/
  workers=$(workers_of "$t")
  fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers")
  "$bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$crashes/$t-" "${dict[@]}" "${fork[@]}" \
    "$corpus" >"$logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
reports=()
passed=0
echo
echo "fuzz: ${#targets[@]} targets, $seconds s each, $total process(es) among them"
printf '%-18s %9s %12s %10s %8s  %s\n' target processes executions exec/s corpus result
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  rc=$?
  log=$logs/$t.log
  workers=$(workers_of "$t")
  if [ "$workers" -gt 1 ]; then
    # Fork mode: the last progress line counts the runs of every worker.
    runs=$(sed -n 's/^#\([0-9]*\): .*/\1/p' "$log" | tail -n 1)
    rate=$([ -n "$runs" ] && echo $((runs / seconds)))
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  fi
  files=$(find "$build/corpus/$t" -type f | wc -l)
  if [ $rc -eq 0 ]; then
    printf '%-18s %9s %12s %10s %8s  %s\n' "$t" "$workers" "${runs:-?}" "${rate:-?}" "$files" ok
    passed=$((passed + 1))
  else
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    printf '%-18s %9s %12s %10s %8s  %s\n' "$t" "$workers" "${runs:-?}" "${rate:-?}" "$files" "FAILED (exit $rc)"
    failed=$((failed + 1))
    reports+=("$t" "$log" "$artifact")
  fi
done

if [ $failed -gt 0 ]; then
  for ((i = 0; i < ${#reports[@]}; i += 3)); do
    t=${reports[$i]}
    log=${reports[$((i + 1))]}
    artifact=${reports[$((i + 2))]}
    echo
    echo "---- $t: the end of $log"
    grep -E -m 1 -A 30 'finding:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log" | head -n 40
    if [ -n "$artifact" ]; then
      echo "reproducer: $artifact"
      echo "replay:     $bin/$t $artifact"
    fi
  done
fi
echo
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
