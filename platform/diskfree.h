// Free space of a drive's root, with a test hook that scripts drive A:.
#pragma once
#include <cstdint>
#include <functional>

namespace kv {

// Bytes available to the user on the root of the drive ('A' for "A:\"),
// or -1 when it cannot be measured (no drive, no medium).
int64_t DriveFreeSpace(char drive);

// Test hook: while set, DriveFreeSpace('A') returns what the hook returns.
// Other drives are always measured for real.
using FreeSpaceHook = std::function<int64_t()>;
void SetFreeSpaceHook(FreeSpaceHook hook);

}  // namespace kv
