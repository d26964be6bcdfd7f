// Shell shortcuts on the posix platform: there is no link object.
#include "platform/shelllink.h"

namespace kv {

bool SaveShellLink(const char*, const char*, const char*, const char*, const char*) { return false; }

}  // namespace kv
