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
#include "platform/hooks_internal.h"

namespace kv {

// Every open is noted for the fault hook (platform/filefault.h), which
// every creation, read, write, close and removal asks first.
int FileOpenRead(const char* path) {
  return detail::FileOpened(::open(MapPath(path).c_str(), O_RDONLY | O_CLOEXEC), path);
}
int FileOpenReadWrite(const char* path) {
  return detail::FileOpened(::open(MapPath(path).c_str(), O_RDWR | O_CLOEXEC), path);
}
// A creation for writing, as the file fault hook lets it be.
static int Created(const char* path, int flags) {
  if (detail::PathFault(FileCallKind::kCreate, path) != kFileGoOn) return -1;
  return detail::FileOpened(::open(MapPath(path).c_str(), flags | O_CREAT | O_CLOEXEC, 0666), path);
}
int FileCreate(const char* path) { return Created(path, O_WRONLY | O_TRUNC); }
int FileCreateReadWrite(const char* path) { return Created(path, O_RDWR | O_TRUNC); }
int FileCreateNew(const char* path) { return Created(path, O_WRONLY | O_EXCL); }
int FileRead(int fd, void* buffer, unsigned count) {
  int fault = detail::FileFault(FileCallKind::kRead, fd, count);
  if (fault != kFileGoOn) return fault;
  return static_cast<int>(::read(fd, buffer, count));
}
int FileWrite(int fd, const void* buffer, unsigned count) {
  int fault = detail::FileFault(FileCallKind::kWrite, fd, count);
  if (fault != kFileGoOn) return fault;
  return static_cast<int>(::write(fd, buffer, count));
}
int64_t FileSeek(int fd, int64_t offset) { return ::lseek(fd, offset, SEEK_SET); }
int64_t FileLength(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}
int FileClose(int fd) {
  int fault = detail::FileFault(FileCallKind::kClose, fd, 0);
  detail::FileClosed(fd);
  int closed = ::close(fd);
  return fault != kFileGoOn ? fault : closed;
}
bool PathExists(const char* path) {
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0;
}
bool IsDirectory(const char* path) {
  struct stat st;
  return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool RemoveFile(const char* path) {
  if (detail::PathFault(FileCallKind::kRemove, path) != kFileGoOn) return false;
  return ::unlink(MapPath(path).c_str()) == 0;
}
bool RenameReplacing(const char* from, const char* to) {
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
