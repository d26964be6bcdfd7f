// File dates from packed DOS date and time on Windows.
#include "platform/filedate.h"

#include <windows.h>

#include <io.h>

#include "platform/text.h"
#include "platform/win32/widepath.h"

namespace kv {

bool SetFileDosDateTime(int fd, uint32_t dos) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos & 0xFFFF), &local)) return false;
  if (!LocalFileTimeToFileTime(&local, &utc)) return false;
  return SetFileTime(h, nullptr, nullptr, &utc) != 0;
}

bool GetFileDosDateTime(const char* path, uint32_t& dos) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Drive A: as a test sets it, as for every other call on a path.
  if (!GetFileAttributesExW(detail::WidePath(path ? path : "").c_str(), GetFileExInfoStandard, &data)) return false;
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return false;
  dos = (static_cast<uint32_t>(date) << 16) | time;
  return true;
}

}  // namespace kv
