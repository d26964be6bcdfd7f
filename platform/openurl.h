// Asks the shell to open a document or web address.
#pragma once

namespace kv {

// Opens `target` with the verb "open" (owner may be null). The result of the
// shell is returned but callers may ignore it.
bool ShellOpen(void* ownerWindow, const char* target);

}  // namespace kv
