// The installer's file copy.
#include "install/copy.h"

#include <memory>
#include <new>

#include "install/reports.h"
#include "platform/file.h"

using namespace console;

namespace install {

bool CopyOneFile(const char* source, const char* destination) {
  constexpr int kBufferSize = 32768;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
  if (!buffer) {
    ReportColor(kColorRed, "erreur reservation buffer\n", "error memory allocation\n");
    return false;
  }
  kv::FileHandle in(kv::FileOpenRead(source));
  if (!in.IsOpen()) {
    ReportColor(kColorRed, "impossible d'ouvrir %s en lecture\n", "Unable to open for reading %s\n", source);
    return false;
  }
  kv::FileHandle out(kv::FileCreate(destination));
  if (!out.IsOpen()) {
    ReportColor(kColorRed, "impossible d'ouvrir %s en ecriture\n", "unable to opent for writting %s\n", destination);
    return false;
  }
  for (;;) {
    int got = kv::FileRead(in.Get(), buffer.get(), kBufferSize);
    if (got < 0) {
      ReportColor(kColorRed, "erreur lecture %s\n", "read error %s\n", source);
      return false;
    }
    if (got > 0) {
      int put = kv::FileWrite(out.Get(), buffer.get(), static_cast<unsigned>(got));
      if (put < got) {
        ReportColor(kColorRed, "erreur écriture %s\n", "write error %s\n", destination);
        return false;
      }
    }
    if (got < kBufferSize) break;
  }
  // A failed close of the destination may lose the last bytes written.
  int fd = out.Release();
  if (kv::FileClose(fd) != 0) {
    ReportColor(kColorRed, "erreur écriture %s\n", "write error %s\n", destination);
    return false;
  }
  return true;
}

}  // namespace install
