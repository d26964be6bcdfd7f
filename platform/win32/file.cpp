// Binary files by C run-time descriptor on Windows.
#include "platform/file.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/hooks_internal.h"

namespace kv {

// Paths go through detail::MapDriveA: drive A: as a test sets it, other paths unchanged. Every open is noted
// for the fault hook (platform/filefault.h), which every read, write and close asks first.

int FileOpenRead(const char* path) {
  return detail::FileOpened(_open(detail::MapDriveA(path, '\\').c_str(), _O_RDONLY | _O_BINARY), path);
}
int FileOpenReadWrite(const char* path) {
  return detail::FileOpened(_open(detail::MapDriveA(path, '\\').c_str(), _O_RDWR | _O_BINARY), path);
}
int FileCreate(const char* path) {
  return detail::FileOpened(
      _open(detail::MapDriveA(path, '\\').c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE),
      path);
}
int FileCreateReadWrite(const char* path) {
  return detail::FileOpened(
      _open(detail::MapDriveA(path, '\\').c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE),
      path);
}
int FileCreateNew(const char* path) {
  return detail::FileOpened(
      _open(detail::MapDriveA(path, '\\').c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE),
      path);
}
int FileRead(int fd, void* buffer, unsigned count) {
  int fault = detail::FileFault(FileCallKind::kRead, fd, count);
  return fault != kFileGoOn ? fault : _read(fd, buffer, count);
}
int FileWrite(int fd, const void* buffer, unsigned count) {
  int fault = detail::FileFault(FileCallKind::kWrite, fd, count);
  return fault != kFileGoOn ? fault : _write(fd, buffer, count);
}
int64_t FileSeek(int fd, int64_t offset) { return _lseeki64(fd, offset, SEEK_SET); }
int64_t FileLength(int fd) { return _filelengthi64(fd); }
int FileClose(int fd) {
  int fault = detail::FileFault(FileCallKind::kClose, fd, 0);
  detail::FileClosed(fd);
  int closed = _close(fd);
  return fault != kFileGoOn ? fault : closed;
}
bool PathExists(const char* path) {
  return GetFileAttributesA(detail::MapDriveA(path, '\\').c_str()) != INVALID_FILE_ATTRIBUTES;
}
bool IsDirectory(const char* path) {
  DWORD a = GetFileAttributesA(detail::MapDriveA(path, '\\').c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool RemoveFile(const char* path) { return DeleteFileA(detail::MapDriveA(path, '\\').c_str()) != 0; }
bool RenameReplacing(const char* from, const char* to) {
  return MoveFileExA(detail::MapDriveA(from, '\\').c_str(), detail::MapDriveA(to, '\\').c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}
bool MakeFolder(const char* path) { return CreateDirectoryA(detail::MapDriveA(path, '\\').c_str(), nullptr) != 0; }
bool RemoveFolder(const char* path) { return RemoveDirectoryA(detail::MapDriveA(path, '\\').c_str()) != 0; }

std::string LongPathName(const char* path) {
  char full[MAX_PATH + 1], longName[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return path;
  DWORD m = GetLongPathNameA(full, longName, sizeof longName);
  if (m == 0 || m >= sizeof longName) return full;
  return std::string(longName, m);
}

}  // namespace kv
