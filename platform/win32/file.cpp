// Binary files by C run-time descriptor on Windows.
#include "platform/file.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "platform/hooks_internal.h"

namespace kv {

// Paths go through detail::MapDriveA: drive A: as a test sets it, other paths unchanged. Every open is noted
// for the fault hook (platform/filefault.h), which every creation, read, write, close and removal asks first.

int FileOpenRead(const char* path) {
  return detail::FileOpened(_open(detail::MapDriveA(path, '\\').c_str(), _O_RDONLY | _O_BINARY), path);
}
int FileOpenReadWrite(const char* path) {
  return detail::FileOpened(_open(detail::MapDriveA(path, '\\').c_str(), _O_RDWR | _O_BINARY), path);
}
// A creation for writing, as the file fault hook lets it be.
static int Created(const char* path, int flags) {
  if (detail::PathFault(FileCallKind::kCreate, path) != kFileGoOn) return -1;
  return detail::FileOpened(
      _open(detail::MapDriveA(path, '\\').c_str(), flags | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE), path);
}
int FileCreate(const char* path) { return Created(path, _O_WRONLY | _O_TRUNC); }
int FileCreateReadWrite(const char* path) { return Created(path, _O_RDWR | _O_TRUNC); }
int FileCreateNew(const char* path) { return Created(path, _O_WRONLY | _O_EXCL); }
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
bool RemoveFile(const char* path) {
  if (detail::PathFault(FileCallKind::kRemove, path) != kFileGoOn) return false;
  return DeleteFileA(detail::MapDriveA(path, '\\').c_str()) != 0;
}
bool RenameReplacing(const char* from, const char* to) {
  return MoveFileExA(detail::MapDriveA(from, '\\').c_str(), detail::MapDriveA(to, '\\').c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}
bool RemoveFileAtRestart(const char* path) {
  return MoveFileExA(detail::MapDriveA(path, '\\').c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}
bool MakeFolder(const char* path) { return CreateDirectoryA(detail::MapDriveA(path, '\\').c_str(), nullptr) != 0; }
bool RemoveFolder(const char* path) { return RemoveDirectoryA(detail::MapDriveA(path, '\\').c_str()) != 0; }

bool AbsolutePath(const char* text, std::string& full) {
  if (!text || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':' ||
      (text[2] != '\\' && text[2] != '/'))
    return false;
  char buffer[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(text, sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return false;
  // Still on the drive that the text names.
  if (std::toupper(static_cast<unsigned char>(buffer[0])) != std::toupper(static_cast<unsigned char>(text[0])) ||
      buffer[1] != ':' || buffer[2] != '\\')
    return false;
  full.assign(buffer, n);
  return true;
}

std::string LongPathName(const char* path) {
  char full[MAX_PATH + 1], longName[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return path;
  DWORD m = GetLongPathNameA(full, longName, sizeof longName);
  if (m == 0 || m >= sizeof longName) return full;
  return std::string(longName, m);
}

}  // namespace kv
