// Flushing onto the medium and reading back past the cache on Windows: _commit, FILE_FLAG_NO_BUFFERING; names
// through the Unicode call (platform/text.h).
#include "platform/medium.h"

#include <windows.h>

#include <io.h>

#include <string>

#include "platform/drivea.h"
#include "platform/file.h"
#include "platform/hooks_internal.h"
#include "platform/text.h"
#include "platform/win32/handle.h"

namespace kv {

bool FileFlush(int fd) {
  int handle = 0;
  // The provider's files reach its floppy when they are closed.
  if (detail::DriveAProviderOf(fd, handle)) return true;
  int fault = detail::FileFault(FileCallKind::kFlush, fd, 0);
  if (fault != kFileGoOn) return fault == 0;
  // _commit is FlushFileBuffers on the descriptor's handle.
  return _commit(fd) == 0;
}

struct MediumReader::Impl {
  SystemFileHandle file;
  char* buffer = nullptr;  // VirtualAlloc: page-aligned, so sector-aligned
  bool unbuffered = false;
  std::string path;
  int id = -1;   // the descriptor the fault hook knows the file by
  int onA = -1;  // a descriptor of the provider's drive A:
};

MediumReader::MediumReader() : impl_(std::make_unique<Impl>()) {}

MediumReader::~MediumReader() {
  Close();
  if (impl_->buffer) VirtualFree(impl_->buffer, 0, MEM_RELEASE);
}

static HANDLE OpenForReading(const std::string& path, bool unbuffered) {
  DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0);
  return CreateFileW(WideFromText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

bool MediumReader::Open(const char* path) {
  Close();
  if (!impl_->buffer)
    impl_->buffer = static_cast<char*>(VirtualAlloc(nullptr, kBlock, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!impl_->buffer) return false;
  std::string name;
  if (detail::DriveAProviderFor(path, name)) {
    impl_->onA = FileOpenRead(path);
    return impl_->onA >= 0;
  }
  impl_->path = detail::MapDriveA(path, '\\');
  impl_->unbuffered = true;
  impl_->file.Attach(OpenForReading(impl_->path, true));
  if (!impl_->file) {
    // A file system that reads only through its cache still reads the file.
    impl_->unbuffered = false;
    impl_->file.Attach(OpenForReading(impl_->path, false));
  }
  if (!impl_->file) return false;
  // The fault hook knows files by a descriptor number: one of the C run
  // time's own, never a real handle's, is given for the duration.
  static int nextId = 1 << 20;
  impl_->id = detail::FileOpened(nextId++, path);
  return true;
}

int MediumReader::Read(const char*& data) {
  if (impl_->onA >= 0) {
    // A file of the program's own drive A: (platform/drivea.h), read through the file calls.
    data = impl_->buffer;
    return detail::DriveAReadBlock(impl_->onA, impl_->buffer, kBlock);
  }
  if (!impl_->file) return -1;
  int fault = detail::FileFault(FileCallKind::kRead, impl_->id, kBlock);
  if (fault != kFileGoOn) return fault > 0 ? -1 : fault;
  DWORD got = 0;
  // kBlock is a multiple of every sector size and the buffer is page
  // aligned, as unbuffered reads need; the last read returns what is left.
  BOOL ok = ReadFile(impl_->file.Get(), impl_->buffer, kBlock, &got, nullptr);
  if (!ok && impl_->unbuffered && GetLastError() == ERROR_INVALID_PARAMETER) {
    // The device wants another alignment: read it through the cache after
    // all, from where the unbuffered reads stopped.
    LARGE_INTEGER at{};
    SetFilePointerEx(impl_->file.Get(), at, &at, FILE_CURRENT);
    impl_->unbuffered = false;
    impl_->file.Attach(OpenForReading(impl_->path, false));
    if (!impl_->file || !SetFilePointerEx(impl_->file.Get(), at, nullptr, FILE_BEGIN)) return -1;
    ok = ReadFile(impl_->file.Get(), impl_->buffer, kBlock, &got, nullptr);
  }
  if (!ok) return -1;
  data = impl_->buffer;
  return static_cast<int>(got);
}

void MediumReader::Close() {
  if (impl_->onA >= 0) {
    FileClose(impl_->onA);
    impl_->onA = -1;
    return;
  }
  if (!impl_->file) return;
  detail::FileClosed(impl_->id);
  impl_->file.Close();
}

}  // namespace kv
