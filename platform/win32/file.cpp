// Binary files by C run-time descriptor on Windows.
#include "platform/file.h"

#include <windows.h>

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "platform/drivea.h"
#include "platform/driveproblem.h"
#include "platform/hooks_internal.h"
#include "platform/text.h"
#include "platform/win32/widepath.h"

namespace kv {

// Paths go through detail::WidePath: drive A: as a test sets it, other paths unchanged, to UTF-16 for the
// Unicode calls (platform/text.h: a name in UTF-8 or in the 8-bit code page). A call that fails
// records the system's error (detail::NoteFailure: a floppy missing, write-protected, not formatted); while the
// floppy fault hook sets an error for drive A:, its calls there fail with that error before reaching the system.
// Every open is noted for the file fault hook (platform/filefault.h), which every creation, read, write, close
// and removal asks first.

namespace {

int Open(const char* path, int flags) {
  int decided = -1;
  if (detail::OpenDecided(path, (flags & _O_CREAT) != 0, (flags & _O_RDWR) != 0, decided)) return decided;
  int fd = _wopen(detail::WidePath(path).c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) detail::NoteFailure(static_cast<unsigned>(_doserrno));
  return detail::FileOpened(fd, path);
}

// A call of the system on a path: false, with the error recorded, when it fails or the fault hook fails it.
bool Checked(const char* path, BOOL (*call)(const wchar_t*)) {
  if (unsigned fault = detail::DriveFault(path)) {
    detail::NoteFailure(fault);
    return false;
  }
  if (call(detail::WidePath(path).c_str())) return true;
  detail::NoteFailure(GetLastError());
  return false;
}

DWORD Attributes(const char* path) {
  if (unsigned fault = detail::DriveFault(path)) {
    detail::NoteFailure(fault);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD a = GetFileAttributesW(detail::WidePath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) detail::NoteFailure(GetLastError());
  return a;
}

}  // namespace

int FileOpenRead(const char* path) { return Open(path, _O_RDONLY); }
int FileOpenReadWrite(const char* path) { return Open(path, _O_RDWR); }
int FileCreate(const char* path) { return Open(path, _O_WRONLY | _O_CREAT | _O_TRUNC); }
int FileCreateReadWrite(const char* path) { return Open(path, _O_RDWR | _O_CREAT | _O_TRUNC); }
int FileCreateNew(const char* path) { return Open(path, _O_WRONLY | _O_CREAT | _O_EXCL); }
int FileRead(int fd, void* buffer, unsigned count) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Read(h, buffer, count);
  int fault = detail::FileFault(FileCallKind::kRead, fd, count);
  if (fault != kFileGoOn) return fault;
  int n = _read(fd, buffer, count);
  if (n < 0) detail::NoteFailure(static_cast<unsigned>(_doserrno));
  return n;
}
int FileWrite(int fd, const void* buffer, unsigned count) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Write(h, buffer, count);
  int fault = detail::FileFault(FileCallKind::kWrite, fd, count);
  if (fault != kFileGoOn) return fault;
  int n = _write(fd, buffer, count);
  if (n < 0) detail::NoteFailure(static_cast<unsigned>(_doserrno));
  return n;
}
int64_t FileSeek(int fd, int64_t offset) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Seek(h, offset);
  return _lseeki64(fd, offset, SEEK_SET);
}
int64_t FileLength(int fd) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Length(h);
  return _filelengthi64(fd);
}
int FileClose(int fd) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Close(h);
  int fault = detail::FileFault(FileCallKind::kClose, fd, 0);
  detail::FileClosed(fd);
  int closed = _close(fd);
  return fault != kFileGoOn ? fault : closed;
}
bool PathExists(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, false);
  return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}
bool IsDirectory(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, true);
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool RemoveFile(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return a->Remove(onA);
  if (detail::PathFault(FileCallKind::kRemove, path) != kFileGoOn) return false;
  return Checked(path, [](const wchar_t* p) { return DeleteFileW(p); });
}
bool RenameReplacing(const char* from, const char* to) {
  std::string onA;
  if (detail::DriveAProviderFor(from, onA) || detail::DriveAProviderFor(to, onA)) return false;
  unsigned fault = detail::DriveFault(from);
  if (!fault) fault = detail::DriveFault(to);
  if (fault) {
    detail::NoteFailure(fault);
    return false;
  }
  if (MoveFileExW(detail::WidePath(from).c_str(), detail::WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  detail::NoteFailure(GetLastError());
  return false;
}
bool RemoveFileAtRestart(const char* path) {
  return MoveFileExW(detail::WidePath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}
bool MakeFolder(const char* path) {
  return Checked(path, [](const wchar_t* p) { return CreateDirectoryW(p, nullptr); });
}
bool RemoveFolder(const char* path) {
  return Checked(path, [](const wchar_t* p) { return RemoveDirectoryW(p); });
}

bool AbsolutePath(const char* text, std::string& full) {
  if (!text || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':' ||
      (text[2] != '\\' && text[2] != '/'))
    return false;
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetFullPathNameW(WideFromText(text).c_str(), MAX_PATH + 1, buffer, nullptr);
  if (n == 0 || n >= MAX_PATH + 1) return false;
  // Still on the drive that the text names.
  if (std::toupper(static_cast<unsigned char>(buffer[0])) != std::toupper(static_cast<unsigned char>(text[0])) ||
      buffer[1] != L':' || buffer[2] != L'\\')
    return false;
  full = TextFromWide(std::wstring(buffer, n));
  return true;
}

std::string LongPathName(const char* path) {
  std::wstring wide = WideFromText(path ? path : "");
  wchar_t full[MAX_PATH * 4], longName[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
  if (n == 0 || n >= MAX_PATH * 4) return path;
  DWORD m = GetLongPathNameW(full, longName, MAX_PATH * 4);
  if (m == 0 || m >= MAX_PATH * 4) return TextFromWide(full);
  return TextFromWide(std::wstring(longName, m));
}

}  // namespace kv
