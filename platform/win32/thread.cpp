// Thread identifiers on Windows.
#include "platform/thread.h"

#include <windows.h>

namespace kv {

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace kv
