// Directory search with a DOS attribute mask: first match or the full listing.
#pragma once
#include <string>
#include <vector>

#include "platform/fileattr.h"

namespace kv {

// Searches `pattern` (a folder part and a name with * and ?, matched without
// regard to case). Plain files always match; hidden, system and folder
// entries match only when their bit is in `mask`. "." and ".." are never
// returned. Names are returned without their folder.
bool FindFirstMatch(const char* pattern, unsigned mask, std::string& name);
// All matches in the order the system returns them; false when none or when
// the folder cannot be read.
bool FindAllMatches(const char* pattern, unsigned mask, std::vector<std::string>& names);

}  // namespace kv
