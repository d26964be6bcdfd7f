// Binary files by descriptor on the posix platform.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "pathmap.h"
#include "platform/drivea.h"
#include "platform/hooks_internal.h"

namespace kv {

int FileOpenRead(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveADescriptor(a->OpenRead(onA));
  return ::open(MapPath(path).c_str(), O_RDONLY | O_CLOEXEC);
}
int FileOpenReadWrite(const char* path) {
  std::string onA;
  // A floppy's file is read or written, not both.
  if (detail::DriveAProviderFor(path, onA)) return -1;
  return ::open(MapPath(path).c_str(), O_RDWR | O_CLOEXEC);
}
// A creation for writing, as the file fault hook lets it be (platform/hooks.*).
static int Created(const char* path, int flags) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveADescriptor(a->Create(onA));
  if (detail::FilePathFault(FileOp::kCreate, path)) {
    errno = EACCES;
    return -1;
  }
  int fd = ::open(MapPath(path).c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
  detail::FileCreated(fd, path);
  return fd;
}
int FileCreate(const char* path) { return Created(path, O_WRONLY | O_TRUNC); }
int FileCreateReadWrite(const char* path) { return Created(path, O_RDWR | O_TRUNC); }
int FileCreateNew(const char* path) { return Created(path, O_WRONLY | O_EXCL); }
int FileRead(int fd, void* buffer, unsigned count) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Read(h, buffer, count);
  return static_cast<int>(::read(fd, buffer, count));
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
  return static_cast<int>(::write(fd, buffer, count));
}
int64_t FileSeek(int fd, int64_t offset) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Seek(h, offset);
  return ::lseek(fd, offset, SEEK_SET);
}
int64_t FileLength(int fd) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Length(h);
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}
int FileClose(int fd) {
  int h = 0;
  if (DriveAProvider* a = detail::DriveAProviderOf(fd, h)) return a->Close(h);
  bool fault = detail::FileDescriptorFault(FileOp::kClose, fd);
  int r = ::close(fd);
  if (!fault) return r;
  errno = EIO;
  return -1;
}
bool PathExists(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, false);
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0;
}
bool IsDirectory(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return detail::DriveAHas(a, onA, true);
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool RemoveFile(const char* path) {
  std::string onA;
  if (DriveAProvider* a = detail::DriveAProviderFor(path, onA)) return a->Remove(onA);
  if (detail::FilePathFault(FileOp::kRemove, path)) return false;
  return ::unlink(MapPath(path).c_str()) == 0;
}
bool RenameReplacing(const char* from, const char* to) {
  std::string onA;
  if (detail::DriveAProviderFor(from, onA) || detail::DriveAProviderFor(to, onA)) return false;
  std::string target = MapPath(to);
  struct stat st;
  // rename() would put a file in place of an empty folder: only files are replaced.
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  return ::rename(MapPath(from).c_str(), target.c_str()) == 0;
}
bool RemoveFileAtRestart(const char*) { return false; }
bool MakeFolder(const char* path) { return ::mkdir(MapPath(path).c_str(), 0777) == 0; }
bool RemoveFolder(const char* path) { return ::rmdir(MapPath(path).c_str()) == 0; }
std::string LongPathName(const char* path) { return path; }

bool AbsolutePath(const char* text, std::string& full) {
  if (!text) return false;
  const bool drive = std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
  if (drive ? (text[2] != '\\' && text[2] != '/') : text[0] != '/') return false;
  const std::string mapped = MapPath(text);
  if (mapped.empty() || mapped[0] != '/') return false;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= mapped.size()) {
    size_t next = mapped.find('/', at);
    if (next == std::string::npos) next = mapped.size();
    std::string part = mapped.substr(at, next - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = next + 1;
  }
  full.clear();
  for (const std::string& part : parts) full += "/" + part;
  if (full.empty()) full = "/";
  return true;
}

}  // namespace kv
