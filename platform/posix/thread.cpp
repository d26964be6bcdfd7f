// Thread identifiers on the posix platform.
#include "platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace kv {

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

}  // namespace kv
