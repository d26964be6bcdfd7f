#!/usr/bin/env bash
# Fails when a shell script of the tree has a shellcheck warning or error; prints them.
# Sourced files are followed (.shellcheckrc: relative to each script's folder).
set -u
cd "$(dirname "$0")/.." || exit 1
mapfile -t scripts < <(git ls-files -co --exclude-standard '*.sh' | grep -v '^build/')
if ! shellcheck -x -S warning "${scripts[@]}"; then
  echo "check-scripts: shellcheck found the warnings above"
  exit 1
fi
echo "check-scripts: the ${#scripts[@]} shell scripts are clean"
