#!/usr/bin/env bash
# The help's HTML pages, as shipped beside kelvane.chm, in a real headless browser: every page of the help
# project renders (a title, a heading, text, a screenshot that is not blank, kept in the artefacts folder),
# every entry of the contents and of the index names a page that is there, and every link of every page
# resolves to a file of the folder.
# Usage: check_pages.sh PAGES-FOLDER HELP-SOURCES-FOLDER ARTIFACTS-FOLDER
set -u -o pipefail
pages=$1
sources=$2
artifacts=$3
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "FAIL: no chromium (run tools/setup-deps.sh --test)"; exit 1; }
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
run_browser() {
  # A profile of its own for every run; root needs --no-sandbox.
  timeout 60 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --window-size=800,600 "$@" 2>>"$work/browser.log"
}

# The project's own list of files: every .htm is a page.
list=$(sed -n '/^\[FILES\]/,/^\[/{/^\[/d;/^[[:space:]]*$/d;p}' "$sources/kelvane.hhp" | tr -d '\r')
check "the help project lists its pages" '[ -n "$list" ]'
for f in $list; do
  check "$f is shipped" '[ -f "$pages/$f" ]'
done

n=0
for page in $list; do
  case $page in *.htm | *.html) ;; *) continue ;; esac
  n=$((n + 1))
  [ -f "$pages/$page" ] || continue
  url="file://$pages/$page"
  dom=$work/${page%.*}.dom
  shot=$artifacts/help-${page%.*}.png
  rm -f "$shot"
  run_browser --dump-dom "$url" >"$dom"
  check "$page: the browser gives its document" '[ -s "$dom" ]'
  check "$page: a title" 'grep -q "<title>[^<][^<]*</title>" "$dom"'
  check "$page: a heading" 'grep -q "<h1>" "$dom"'
  check "$page: text in its body" '[ "$(sed -e "s/<[^>]*>//g" "$dom" | tr -d "[:space:]" | wc -c)" -gt 200 ]'
  check "$page: accented letters as the page declares them" '! grep -q $'"'"'\xef\xbf\xbd'"'"' "$dom"'
  run_browser --screenshot="$shot" "$url" >/dev/null
  check "$page: a screenshot" '[ -s "$shot" ]'
  if [ -s "$shot" ] && command -v convert >/dev/null; then
    colours=$(convert "$shot" -format %k info: 2>/dev/null)
    check "$page: the screenshot is not blank ($colours colours)" '[ "${colours:-0}" -gt 2 ]'
  fi
  # Every link of the rendered page resolves to a file of the folder.
  for link in $(grep -o '\(href\|src\)="[^"#]*' "$dom" | sed 's/^[a-z]*="//' | sort -u); do
    case $link in
      http:* | https:* | mailto:*) continue ;;
    esac
    check "$page: its link $link resolves" '[ -f "$pages/$link" ]'
  done
done
check "the help has pages" '[ $n -gt 0 ]'

# The contents and the index: every entry names a shipped page.
for table in kelvane.hhc kelvane.hhk; do
  entries=$(grep -o '<param name="Local" value="[^"]*"' "$sources/$table" | sed 's/.*value="//; s/"$//; s/#.*//' | sort -u)
  check "$table has entries" '[ -n "$entries" ]'
  for e in $entries; do
    check "$table: $e resolves" '[ -f "$pages/$e" ]'
    check "$table: $e is a page of the help project" 'grep -qxF "$e" <<<"$list"'
  done
done
# The start page of the project and of the context of the main window.
start=$(sed -n 's/^Default topic=//p' "$sources/kelvane.hhp" | tr -d '\r')
check "the default topic $start is there" '[ -f "$pages/$start" ]'
for alias in $(sed -n '/^\[ALIAS\]/,/^\[/{/=/p}' "$sources/kelvane.hhp" | sed 's/.*=//' | tr -d '\r'); do
  check "the context page $alias is there" '[ -f "$pages/$alias" ]'
done
[ $fail -eq 0 ] && echo "help pages: $n pages render and every link resolves; screenshots in $artifacts"
exit $fail
