// First match and full listing of a directory search, over each platform's own search.
#include "platform/dirsearch.h"

#include "platform/dirsearch_internal.h"
#include "platform/drivea.h"
#include "platform/wildcard.h"

namespace kv {

namespace {

// The search of a pattern on drive A: while a provider serves it: true when
// it served the search (its answer in `found`).
bool SearchProvider(const char* pattern, unsigned mask, std::vector<std::string>& names, bool firstOnly, bool& found) {
  std::string rest;
  DriveAProvider* provider = detail::DriveAProviderFor(pattern, rest);
  if (!provider) return false;
  names.clear();
  found = false;
  std::vector<DriveAEntry> entries;
  // The root only: a folder part ("a:\\x\\*.*") finds nothing.
  if (rest.find_first_of("\\/") != std::string::npos || !provider->List(entries)) return true;
  for (const DriveAEntry& e : entries) {
    if ((e.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume) & ~mask) != 0) continue;
    if (!WildcardMatch(rest.c_str(), e.name.c_str())) continue;
    names.push_back(e.name);
    if (firstOnly) break;
  }
  found = !names.empty();
  return true;
}

}  // namespace

bool FindFirstMatch(const char* pattern, unsigned mask, std::string& name) {
  std::vector<std::string> names;
  bool found = false;
  if (SearchProvider(pattern, mask, names, true, found)) {
    if (found) name = names.front();
    return found;
  }
  if (!detail::SearchDirectory(pattern, mask, names, true)) return false;
  name = names.front();
  return true;
}

bool FindAllMatches(const char* pattern, unsigned mask, std::vector<std::string>& names) {
  bool found = false;
  if (SearchProvider(pattern, mask, names, false, found)) return found;
  return detail::SearchDirectory(pattern, mask, names, false);
}

}  // namespace kv
