// Name matching with * and ?, without regard to case, as the system's file search does it.
#pragma once

namespace kv {

// "*.*" matches every name, a trailing ".*" also matches a name without a dot.
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace kv
