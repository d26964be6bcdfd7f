// File dates from packed DOS date and time on Windows.
#include "platform/filedate.h"

#include <windows.h>

#include <io.h>

namespace kv {

bool SetFileDosDateTime(int fd, uint32_t dos) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos & 0xFFFF), &local)) return false;
  if (!LocalFileTimeToFileTime(&local, &utc)) return false;
  return SetFileTime(h, nullptr, nullptr, &utc) != 0;
}

}  // namespace kv
