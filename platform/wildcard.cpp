// Wildcard matching of file names.
#include "platform/wildcard.h"

#include <cctype>
#include <cstring>
#include <string>

namespace kv {

// Matches without recursion: on a mismatch the latest star swallows one more character and
// matching resumes after it.
static bool Match(const char* p, const char* n) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' ||
               std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*n))) {
      ++p;
      ++n;
    } else if (star) {
      // For *ab against aab, b fails on the second a; the star takes the first a and ab then
      // matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

bool WildcardMatch(const char* pattern, const char* name) {
  if (Match(pattern, name)) return true;
  size_t len = std::strlen(pattern);
  // readme.* fails on the name readme at the dot, but matches once cut to readme; *.* becomes *
  // likewise.
  if (len >= 2 && std::strcmp(pattern + len - 2, ".*") == 0 && !std::strchr(name, '.')) {
    std::string shorter(pattern, len - 2);
    return Match(shorter.c_str(), name);
  }
  return false;
}

}  // namespace kv
