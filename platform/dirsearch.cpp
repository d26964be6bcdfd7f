// First match and full listing of a directory search, over each platform's own search.
#include "platform/dirsearch.h"

#include "platform/dirsearch_internal.h"

namespace kv {

bool FindFirstMatch(const char* pattern, unsigned mask, std::string& name) {
  std::vector<std::string> names;
  if (!detail::SearchDirectory(pattern, mask, names, true)) return false;
  name = names.front();
  return true;
}

bool FindAllMatches(const char* pattern, unsigned mask, std::vector<std::string>& names) {
  return detail::SearchDirectory(pattern, mask, names, false);
}

}  // namespace kv
