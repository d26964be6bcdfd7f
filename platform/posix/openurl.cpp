// Without a Windows shell there is nothing to open documents with: the call reports failure.
#include "platform/openurl.h"

namespace kv {

bool ShellOpen(void* /*ownerWindow*/, const char* /*target*/) { return false; }

}  // namespace kv
