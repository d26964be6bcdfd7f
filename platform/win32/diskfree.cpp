// Free space of a drive's root on Windows.
#include <windows.h>

#include <cctype>

#include "platform/drivea.h"
#include "platform/hooks_internal.h"

namespace kv {

int64_t DriveFreeSpace(char drive) {
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  if (drive == 'A' && CurrentDriveAProvider()) return CurrentDriveAProvider()->FreeSpace();
  if (drive == 'A' && detail::CurrentFreeSpaceHook()) return detail::CurrentFreeSpaceHook()();
  char root[] = "X:\\";
  root[0] = drive;
  ULARGE_INTEGER available, total, free;
  // No "insert a disk" system box: an empty drive is a plain failure.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  BOOL ok = GetDiskFreeSpaceExA(root, &available, &total, &free);
  SetErrorMode(old);
  if (!ok) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

}  // namespace kv
