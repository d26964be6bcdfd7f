// The one search that each platform implements; the public calls of dirsearch.h are built on it.
#pragma once
#include <string>
#include <vector>

namespace kv::detail {

// Fills `names` with the matches of `pattern` (only the first with
// `firstOnly`); false when there is none or the folder cannot be read.
bool SearchDirectory(const char* pattern, unsigned mask, std::vector<std::string>& names, bool firstOnly);

}  // namespace kv::detail
