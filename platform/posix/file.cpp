// Binary files by descriptor on the posix platform.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "pathmap.h"
#include "platform/hooks_internal.h"

namespace kv {

// Every open is noted for the fault hook (platform/filefault.h), which
// every read, write and close asks first.
int FileOpenRead(const char* path) {
  return detail::FileOpened(::open(MapPath(path).c_str(), O_RDONLY | O_CLOEXEC), path);
}
int FileOpenReadWrite(const char* path) {
  return detail::FileOpened(::open(MapPath(path).c_str(), O_RDWR | O_CLOEXEC), path);
}
int FileCreate(const char* path) {
  return detail::FileOpened(::open(MapPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), path);
}
int FileCreateReadWrite(const char* path) {
  return detail::FileOpened(::open(MapPath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), path);
}
int FileCreateNew(const char* path) {
  return detail::FileOpened(::open(MapPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), path);
}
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
bool RemoveFile(const char* path) { return ::unlink(MapPath(path).c_str()) == 0; }
bool RenameReplacing(const char* from, const char* to) {
  std::string target = MapPath(to);
  struct stat st;
  // rename() would put a file in place of an empty folder: only files are replaced.
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  return ::rename(MapPath(from).c_str(), target.c_str()) == 0;
}
bool MakeFolder(const char* path) { return ::mkdir(MapPath(path).c_str(), 0777) == 0; }
bool RemoveFolder(const char* path) { return ::rmdir(MapPath(path).c_str()) == 0; }
std::string LongPathName(const char* path) { return path; }

}  // namespace kv
