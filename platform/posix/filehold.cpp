// An exclusive hold on a shared file on the posix platform: flock on a descriptor of its own.
#include "platform/filehold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "pathmap.h"

namespace kv {

FileHold::Result FileHold::Take(const char* path) {
  Release();
  int fd = ::open(MapPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(MapPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kUnavailable;
  // flock belongs to this open file: another descriptor on the same file,
  // in this process or another, is refused.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? kTakenElsewhere : kUnavailable;
  }
  handle_ = fd;
  return kTaken;
}

void FileHold::Release() {
  if (handle_ == kNone) return;
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace kv
