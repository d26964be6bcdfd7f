// Free space of a drive's root on Windows.
#include <windows.h>

#include <cctype>

#include "platform/driveproblem.h"
#include "platform/hooks_internal.h"

namespace kv {

int64_t DriveFreeSpace(char drive) {
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  int64_t known = -1;
  if (detail::DriveFreeSpaceKnown(drive, known)) return known;
  char root[] = "X:\\";
  root[0] = drive;
  ULARGE_INTEGER available, total, free;
  // No "insert a disk" system box: an empty drive is a plain failure, its
  // cause recorded (the program sets this mode for good at start-up,
  // FailDriveErrorsQuietly; callers without it get it here).
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  BOOL ok = GetDiskFreeSpaceExA(root, &available, &total, &free);
  DWORD error = ok ? 0 : GetLastError();
  SetErrorMode(old);
  if (!ok) {
    detail::NoteFailure(error);
    return -1;
  }
  return static_cast<int64_t>(available.QuadPart);
}

unsigned FailDriveErrorsQuietly() {
  UINT old = SetErrorMode(0);
  SetErrorMode(old | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return old;
}

}  // namespace kv
