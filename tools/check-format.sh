#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as .clang-format lays it out; prints the files to fix.
set -u
cd "$(dirname "$0")/.." || exit 1
bad=()
while IFS= read -r f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -co --exclude-standard '*.cpp' '*.h' | grep -v '^build/')
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: not formatted (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check-format: every C++ file is formatted"
