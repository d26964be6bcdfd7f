// Special folders on the posix platform: the shell knows none; callers fall back.
#include "platform/specialfolder.h"

namespace kv {

bool SpecialFolderPath(char* buffer, size_t size, int) {
  if (buffer && size > 0) buffer[0] = '\0';
  return false;
}

}  // namespace kv
