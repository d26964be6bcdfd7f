// The LZ expansion library does not exist here: every call fails.
#include "platform/lzexpand.h"

namespace kv {

int LzOpenRead(const char*) { return -1; }
int LzOpenCreate(const char*) { return -1; }
long LzCopy(int, int) { return -1; }
void LzClose(int) {}

}  // namespace kv
