#!/usr/bin/env bash
# Fails when the files of one folder of the product include each other in a cycle; names every cycle.
#
# A folder's files are taken by module: x.h and x.cpp are one module "folder/x", and a module depends on
# another of the same folder when one of its files includes the other's header ("span/piece.h" from the
# root, or "pathmap.h" beside the file). A cycle among modules is a cycle of calls as well: the header of
# a module declares what its own .cpp defines. Includes into another folder are not looked at here (the
# folders' libraries keep their arrows pointing down through CMake).
set -u
cd "$(dirname "$0")/.." || exit 1

mapfile -t files < <(git ls-files -co --exclude-standard '*.h' '*.cpp' '*.c' |
  grep -v -e '^build/' -e '^dist/' -e '^tests/' -e '^bench/')

{
  for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f" |
      while IFS= read -r inc; do printf 'INC\t%s\t%s\n' "$f" "$inc"; done
    printf 'FILE\t%s\n' "$f"
  done
} | awk -F'\t' '
function dirof(p) { return p ~ /\// ? substr(p, 1, match(p, /\/[^\/]*$/) - 1) : "." }
function moduleof(p) { sub(/\.(h|cpp|c)$/, "", p); return p }
# Tarjan: the strongly connected components of the module graph.
function connect(v,    i, w) {
  index_[v] = next_; low[v] = next_; next_++
  stack[++top] = v; onstack[v] = 1
  for (i = 1; i <= nout[v]; i++) {
    w = out[v, i]
    if (!(w in index_)) { connect(w); if (low[w] < low[v]) low[v] = low[w] }
    else if (onstack[w] && index_[w] < low[v]) low[v] = index_[w]
  }
  if (low[v] == index_[v]) {
    n = 0
    do { w = stack[top--]; onstack[w] = 0; member[++n] = w } while (w != v)
    if (n > 1) report(n)
  }
}
# One cycle through the component: from its first member, always on to a member not yet on the path.
function report(n,    i, j, k, m, key, sorted, path, cur, seen, inscc, found) {
  for (i = 1; i <= n; i++) { sorted[i] = member[i]; inscc[member[i]] = 1 }
  for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) { k = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = k }
  key = sorted[1]; for (i = 2; i <= n; i++) key = key " " sorted[i]
  cur = sorted[1]; path = cur; seen[cur] = 1
  for (;;) {
    found = ""
    for (i = 1; i <= nout[cur]; i++) { m = out[cur, i]; if (m == sorted[1] && cur != sorted[1]) { found = m; break } }
    if (found != "") { path = path " -> " found; break }
    for (i = 1; i <= nout[cur]; i++) { m = out[cur, i]; if ((m in inscc) && !(m in seen)) { found = m; break } }
    if (found == "") { path = path " -> ..."; break }
    cur = found; seen[cur] = 1; path = path " -> " cur
  }
  printf "check-includes: include cycle: %s (among %s)\n", path, key; bad++
}
$1 == "FILE" { m = moduleof($2); modules[m] = 1; next }
$1 == "INC" {
  from = $2; inc = $3
  target = inc ~ /\// ? inc : (dirof(from) == "." ? inc : dirof(from) "/" inc)
  if (dirof(target) != dirof(from)) next
  a = moduleof(from); b = moduleof(target)
  if (a == b || ((a, b) in edge)) next
  edge[a, b] = 1; out[a, ++nout[a]] = b; modules[b] = modules[b]
}
END {
  next_ = 0; top = 0; bad = 0
  for (v in modules) if (!(v in index_)) connect(v)
  if (bad > 0) { printf "check-includes: %d include cycle(s) inside a folder\n", bad; exit 1 }
  print "check-includes: no include cycle inside a folder"
}'
