// The installer's file copy.
#include "install/copy.h"

#include <memory>
#include <new>

#include "install/reports.h"
#include "platform/file.h"
#include "texts/install.h"

using namespace console;

namespace install {

bool CopyOneFile(const char* source, const char* destination) {
  constexpr int kBufferSize = 32768;
  // The nothrow form gives null when memory runs out, so that case is reported like the others;
  // neither file has been touched yet.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
  if (!buffer) {
    ReportColor(kColorRed, texts::kInstallNoMemoryFr, texts::kInstallNoMemoryEn);
    return false;
  }
  // The source is opened before the destination is created, so an unreadable source does not
  // truncate an existing destination.
  kv::FileHandle in(kv::FileOpenRead(source));
  if (!in.IsOpen()) {
    ReportColor(kColorRed, texts::kInstallCannotReadFr, texts::kInstallCannotReadEn, source);
    return false;
  }
  kv::FileHandle out(kv::FileCreate(destination));
  if (!out.IsOpen()) {
    ReportColor(kColorRed, texts::kInstallCannotWriteFr, texts::kInstallCannotWriteEn, destination);
    return false;
  }
  for (;;) {
    int got = kv::FileRead(in.Get(), buffer.get(), kBufferSize);
    if (got < 0) {
      ReportColor(kColorRed, texts::kInstallReadErrorFr, texts::kInstallReadErrorEn, source);
      return false;
    }
    if (got > 0) {
      int put = kv::FileWrite(out.Get(), buffer.get(), static_cast<unsigned>(got));
      // A write that takes fewer bytes than asked counts as a failure, just as a negative result
      // does.
      if (put < got) {
        ReportColor(kColorRed, texts::kInstallWriteErrorFr, texts::kInstallWriteErrorEn, destination);
        return false;
      }
    }
    // A short read is taken as the end: 70000 bytes come as 32768, 32768 and 4464. A source of
    // exactly 65536 bytes needs a third read, which returns 0 and writes nothing.
    if (got < kBufferSize) break;
  }
  // A failed close of the destination may lose the last bytes written.
  int fd = out.Release();
  // The descriptor is closed by hand because the result of the close decides whether the copy
  // succeeded.
  if (kv::FileClose(fd) != 0) {
    ReportColor(kColorRed, texts::kInstallWriteErrorFr, texts::kInstallWriteErrorEn, destination);
    return false;
  }
  return true;
}

}  // namespace install
