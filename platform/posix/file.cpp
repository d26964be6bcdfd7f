// Binary files by descriptor on the posix platform.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pathmap.h"
#include "platform/driveproblem.h"
#include "platform/hooks_internal.h"

namespace kv {

namespace {

// The system error number (Windows' numbering, platform/driveproblem.h) of a
// failure whose errno names the medium: a floppy mounted read-only, none in
// the drive, one the system cannot read. 0 for any other cause.
unsigned SystemErrorOfErrno(int e) {
  switch (e) {
    case EROFS:
      return kSystemErrorWriteProtect;
    case ENOMEDIUM:
      return kSystemErrorNotReady;
    case EMEDIUMTYPE:
      return kSystemErrorUnrecognizedMedia;
    default:
      return 0;
  }
}

// Opens through the path map; while the fault hook sets an error for drive A:, a path there fails with it.
int Open(const char* path, int flags) {
  if (unsigned fault = detail::DriveFault(path)) {
    detail::NoteFailure(fault);
    errno = EACCES;
    return -1;
  }
  int fd = ::open(MapPath(path).c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) detail::NoteFailure(SystemErrorOfErrno(errno));
  return fd;
}

}  // namespace

int FileOpenRead(const char* path) { return Open(path, O_RDONLY); }
int FileOpenReadWrite(const char* path) { return Open(path, O_RDWR); }
int FileCreate(const char* path) { return Open(path, O_WRONLY | O_CREAT | O_TRUNC); }
int FileCreateReadWrite(const char* path) { return Open(path, O_RDWR | O_CREAT | O_TRUNC); }
int FileCreateNew(const char* path) { return Open(path, O_WRONLY | O_CREAT | O_EXCL); }
int FileRead(int fd, void* buffer, unsigned count) {
  int n = static_cast<int>(::read(fd, buffer, count));
  if (n < 0) detail::NoteFailure(SystemErrorOfErrno(errno));
  return n;
}
int FileWrite(int fd, const void* buffer, unsigned count) {
  int n = static_cast<int>(::write(fd, buffer, count));
  if (n < 0) detail::NoteFailure(SystemErrorOfErrno(errno));
  return n;
}
int64_t FileSeek(int fd, int64_t offset) { return ::lseek(fd, offset, SEEK_SET); }
int64_t FileLength(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}
int FileClose(int fd) { return ::close(fd); }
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
