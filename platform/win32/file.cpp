// Binary files by C run-time descriptor on Windows.
#include "platform/file.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "platform/drivea.h"
#include "platform/hooks_internal.h"

namespace kv {

// Paths go through detail::MapDriveA: drive A: as a test sets it, other paths unchanged.

int FileOpenRead(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveADescriptor(a->OpenRead(onA));
  return _open(detail::MapDriveA(path, '\\').c_str(), _O_RDONLY | _O_BINARY);
}
int FileOpenReadWrite(const char* path) {
  std::string onA;
  // A floppy's file is read or written, not both.
  if (detail::DriveAProviderFor(path, onA)) return -1;
  return _open(detail::MapDriveA(path, '\\').c_str(), _O_RDWR | _O_BINARY);
}
// A creation for writing, as the file fault hook lets it be (platform/hooks.*).
static int Created(const char* path, int flags) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveADescriptor(a->Create(onA));
  if (detail::FilePathFault(FileOp::kCreate, path)) {
    errno = EACCES;
    return -1;
  }
  int fd = _open(detail::MapDriveA(path, '\\').c_str(), flags | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  detail::FileCreated(fd, path);
  return fd;
}
int FileCreate(const char* path) { return Created(path, _O_WRONLY | _O_TRUNC); }
int FileCreateReadWrite(const char* path) { return Created(path, _O_RDWR | _O_TRUNC); }
int FileCreateNew(const char* path) { return Created(path, _O_WRONLY | _O_EXCL); }
int FileRead(int fd, void* buffer, unsigned count) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Read(h, buffer, count);
  return _read(fd, buffer, count);
}
int FileWrite(int fd, const void* buffer, unsigned count) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Write(h, buffer, count);
  if (detail::FileDescriptorFault(FileOp::kWrite, fd)) {
    errno = EIO;
    return -1;
  }
  int hooked = 0;
  if (detail::WriteHooked(fd, count, hooked)) return hooked;
  return _write(fd, buffer, count);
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
  bool fault = detail::FileDescriptorFault(FileOp::kClose, fd);
  int r = _close(fd);
  if (!fault) return r;
  errno = EIO;
  return -1;
}
bool PathExists(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, false);
  return GetFileAttributesA(detail::MapDriveA(path, '\\').c_str()) != INVALID_FILE_ATTRIBUTES;
}
bool IsDirectory(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, true);
  DWORD a = GetFileAttributesA(detail::MapDriveA(path, '\\').c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool RemoveFile(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return a->Remove(onA);
  if (detail::FilePathFault(FileOp::kRemove, path)) return false;
  return DeleteFileA(detail::MapDriveA(path, '\\').c_str()) != 0;
}
bool RenameReplacing(const char* from, const char* to) {
  std::string onA;
  if (detail::DriveAProviderFor(from, onA) || detail::DriveAProviderFor(to, onA)) return false;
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
