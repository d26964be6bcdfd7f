#!/usr/bin/env bash
# tools/check-includes.sh over small trees of its own: a cycle inside a folder fails and is named, arrows that
# point one way pass, includes across folders never make a cycle, and the widget layer's old cycle (the controls
# reaching for their form) fails like any other.
# Usage: include_check.sh CHECK-INCLUDES-SCRIPT
set -u -o pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# A tree: lines "path: included path..." become files holding those includes.
tree() {
  local dir=$work/$1 line file
  shift
  rm -rf "$dir"
  mkdir -p "$dir/tools"
  cp "$script" "$dir/tools/check-includes.sh"
  for line in "$@"; do
    file=${line%%:*}
    mkdir -p "$dir/$(dirname "$file")"
    : >"$dir/$file"
    for inc in ${line#*:}; do printf '#include "%s"\n' "$inc" >>"$dir/$file"; done
  done
  git -C "$dir" init -q
  echo "$dir"
}

# expect NAME STATUS TEXT DIR: the check's status, and a line of its output holding TEXT.
expect() {
  local out rc
  out=$(bash "$4/tools/check-includes.sh" 2>&1)
  rc=$?
  if [ "$rc" -ne "$2" ]; then
    echo "FAIL: $1: status $rc, not $2"$'\n'"$out"
    fail=1
  elif ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL: $1: no line with \"$3\""$'\n'"$out"
    fail=1
  fi
}

d=$(tree down "span/dispatch.cpp: span/dispatch.h span/reader.h" "span/reader.cpp: span/reader.h span/piece.h" \
  "span/piece.cpp: span/piece.h" "span/piece.h:")
expect "one-way arrows pass" 0 "no include cycle inside a folder" "$d"

d=$(tree cycle "span/dispatch.cpp: span/dispatch.h span/reader.h" "span/reader.cpp: span/reader.h span/dispatch.h")
expect "a cycle fails" 1 "include cycle: span/dispatch -> span/reader -> span/dispatch" "$d"

d=$(tree beside "platform/posix/file.cpp: pathmap.h" "platform/posix/pathmap.cpp: pathmap.h file.h" \
  "platform/posix/file.h:")
expect "includes by the file's own folder count" 1 "include cycle: platform/posix/file -> platform/posix/pathmap" "$d"

d=$(tree across "compress/gzip.cpp: compress/gzip.h platform/file.h" "platform/file.cpp: platform/file.h compress/gzip.h")
expect "includes across folders make no cycle" 0 "no include cycle inside a folder" "$d"

d=$(tree widgets "vcl/win32/controls.cpp: vcl/win32/controls.h vcl/win32/forms.h" \
  "vcl/win32/forms.cpp: vcl/win32/forms.h vcl/win32/controls.h vcl/win32/stdctrls.h" \
  "vcl/win32/stdctrls.cpp: vcl/win32/stdctrls.h vcl/win32/forms.h")
expect "the widget layer's old cycle fails" 1 "include cycle: vcl/win32/controls -> vcl/win32/forms" "$d"

[ "$fail" -eq 0 ] && echo "include_check: every case passed"
exit "$fail"
