// An exclusive hold on a shared file on Windows: a byte-range lock far beyond any data.
#include "platform/filehold.h"

#include <windows.h>

#include "platform/win32/widepath.h"

namespace kv {

namespace {
// The locked byte lies far beyond the end of any file the program writes:
// reads, writes and truncation of the file's data by other handles are not
// hindered, only another lock of the same byte is refused.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
}  // namespace

FileHold::Result FileHold::Take(const char* path) {
  Release();
  const std::wstring wide = detail::WidePath(path);
  HANDLE h =
      CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kUnavailable;
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    DWORD error = GetLastError();
    CloseHandle(h);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? kTakenElsewhere : kUnavailable;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return kTaken;
}

void FileHold::Release() {
  if (handle_ == kNone) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  handle_ = kNone;
}

}  // namespace kv
