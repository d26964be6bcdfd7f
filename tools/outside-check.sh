#!/usr/bin/env bash
# Proves that the native and fuzz tests write nothing outside build/ and the system's temporary folder:
# lists the machine's root and the user's home before them, and names what appeared after them.
#   outside-check.sh save FILE      lists both folders into FILE (first removing the empty shortcut
#                                   folders that earlier test runs made at the root, and only those)
#   outside-check.sh compare FILE   fails, naming each new entry, when either folder gained one
set -u
mode=${1:-}
list=${2:-}
home=${HOME:-}

# Both folders, one entry a line, each as its full path.
listing() {
  local folder
  for folder in / "$home"; do
    [ -n "$folder" ] && [ -d "$folder" ] || continue
    find "$folder" -mindepth 1 -maxdepth 1 -printf '%p\n' 2>/dev/null
  done | LC_ALL=C sort -u
}

# Before the drive root existed the installer's tests made the Start-menu folders of the shortcuts,
# /WINDOWS/Menu Démarrer/Programmes/Démarrage (Windows-1252 names), at the root. That chain, every
# folder of it empty but for the next, is theirs: it is removed. Anything else there is left alone.
remove_test_leftovers() {
  local top=/WINDOWS
  local chain=("$top/Menu D"$'\xe9'"marrer" "$top/Menu D"$'\xe9'"marrer/Programmes"
               "$top/Menu D"$'\xe9'"marrer/Programmes/D"$'\xe9'"marrage")
  [ -d "$top" ] && [ ! -L "$top" ] || return 0
  local expected actual
  expected=$(printf '%s\n' "$top" "${chain[@]}")
  actual=$(find "$top" 2>/dev/null | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || return 0
  local i
  for ((i = ${#chain[@]} - 1; i >= 0; i--)); do rmdir "${chain[$i]}" 2>/dev/null || return 0; done
  rmdir "$top" 2>/dev/null && echo "outside-check: removed $top, the empty shortcut folders an earlier test run made"
}

case $mode in
  save)
    [ -n "$list" ] || { echo "usage: outside-check.sh save|compare FILE" >&2; exit 2; }
    remove_test_leftovers
    mkdir -p "$(dirname "$list")"
    listing >"$list"
    ;;
  compare)
    [ -f "$list" ] || { echo "outside-check: no listing $list (run save first)" >&2; exit 2; }
    appeared=$(LC_ALL=C comm -13 "$list" <(listing))
    if [ -n "$appeared" ]; then
      echo "outside-check: the tests wrote outside build/ and the temporary folder; new since they started:"
      while IFS= read -r entry; do echo "  $entry"; done <<<"$appeared"
      exit 1
    fi
    echo "outside-check: nothing new at the machine's root (/) nor in the home folder ($home)"
    ;;
  *)
    echo "usage: outside-check.sh save|compare FILE" >&2
    exit 2
    ;;
esac
