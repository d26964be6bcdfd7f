#!/usr/bin/env bash
# Runs every end-to-end test script tests/e2e/test_*.sh, each bounded in time; fails if one fails.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# Each Wine prefix takes about 600 MB: a full disk shows here first, not as a test's odd failure.
echo "e2e: free space for the build: $(df -h --output=avail "$here/../.." | tail -n 1 | tr -d ' ')"
failed=()
passed=0
for t in "$here"/test_*.sh; do
  [ -e "$t" ] || continue
  name=$(basename "$t" .sh)
  echo "e2e: $name"
  start=$(date +%s)
  if timeout -k 10 "${KELVANE_E2E_TIMEOUT:-600}" bash "$t"; then
    passed=$((passed + 1))
    echo "e2e: $name passed in $(( $(date +%s) - start )) s"
  else
    failed+=("$name")
    echo "e2e: $name FAILED after $(( $(date +%s) - start )) s"
  fi
done
echo "e2e: $passed passed, ${#failed[@]} failed ${failed[*]:-}"
[ ${#failed[@]} -eq 0 ]
