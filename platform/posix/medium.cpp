// Flushing onto the medium and reading back past the cache on the posix platform.
#include "platform/medium.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>

#include "pathmap.h"
#include "platform/drivea.h"
#include "platform/file.h"
#include "platform/hooks_internal.h"

namespace kv {

bool FileFlush(int fd) {
  int handle = 0;
  // The provider's files reach its floppy when they are closed.
  if (detail::DriveAProviderOf(fd, handle)) return true;
  int fault = detail::FileFault(FileCallKind::kFlush, fd, 0);
  if (fault != kFileGoOn) return fault == 0;
  return ::fsync(fd) == 0;
}

struct MediumReader::Impl {
  int fd = -1;
  int onA = -1;  // a descriptor of the provider's drive A:
  std::unique_ptr<char[]> buffer;
};

MediumReader::MediumReader() : impl_(std::make_unique<Impl>()) {}

MediumReader::~MediumReader() { Close(); }

bool MediumReader::Open(const char* path) {
  Close();
  if (!impl_->buffer) impl_->buffer.reset(new (std::nothrow) char[kBlock]);
  if (!impl_->buffer) return false;
  std::string name;
  if (detail::DriveAProviderFor(path, name)) {
    impl_->onA = FileOpenRead(path);
    return impl_->onA >= 0;
  }
  impl_->fd = detail::FileOpened(::open(MapPath(path).c_str(), O_RDONLY | O_CLOEXEC), path);
  if (impl_->fd < 0) return false;
  // The file was flushed: its cached pages are clean and can be dropped, so
  // that the reads below come from the device (a no-op where memory is the
  // medium).
  ::posix_fadvise(impl_->fd, 0, 0, POSIX_FADV_DONTNEED);
  return true;
}

int MediumReader::Read(const char*& data) {
  if (impl_->onA >= 0) {
    // A file of the program's own drive A: (platform/drivea.h), read through the file calls.
    data = impl_->buffer.get();
    return detail::DriveAReadBlock(impl_->onA, impl_->buffer.get(), kBlock);
  }
  if (impl_->fd < 0) return -1;
  int fault = detail::FileFault(FileCallKind::kRead, impl_->fd, kBlock);
  if (fault != kFileGoOn) return fault > 0 ? -1 : fault;  // a hook's count means nothing here
  unsigned got = 0;
  while (got < kBlock) {
    ssize_t n = ::read(impl_->fd, impl_->buffer.get() + got, kBlock - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<unsigned>(n);
  }
  data = impl_->buffer.get();
  return static_cast<int>(got);
}

void MediumReader::Close() {
  if (impl_->onA >= 0) {
    FileClose(impl_->onA);
    impl_->onA = -1;
    return;
  }
  if (impl_->fd < 0) return;
  detail::FileClosed(impl_->fd);
  ::close(impl_->fd);
  impl_->fd = -1;
}

}  // namespace kv
