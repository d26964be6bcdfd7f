// The system's LZ expansion library; unavailable (every call fails) off Windows.
#pragma once

namespace kv {

// Negative results are failures, as the library gives them.
int LzOpenRead(const char* path);
int LzOpenCreate(const char* path);
long LzCopy(int source, int destination);
void LzClose(int handle);

}  // namespace kv
