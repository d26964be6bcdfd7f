// Preparing a dropped file's archive: its names checked before anything is printed, then compressed when needed.
#include "span/prepare.h"

#include "compress/compress.h"
#include "console/console.h"
#include "platform/file.h"
#include "span/names.h"
#include "texts/span.h"

using namespace codec;
using namespace console;

namespace span {

// Length of a file by its path, or -1 when it cannot be opened.
static int64_t LengthOf(const std::string& path) {
  kv::FileHandle f(kv::FileOpenRead(path.c_str()));
  return f.IsOpen() ? kv::FileLength(f.Get()) : -1;
}

int64_t GzipStreamBound(int64_t inputLength) {
  if (inputLength < 0) inputLength = 0;
  // Deflate's own bound for its default settings (stored blocks on data that
  // does not compress), then the 10-byte header and the 8-byte trailer.
  return inputLength + (inputLength >> 12) + (inputLength >> 14) + (inputLength >> 25) + 7 + 18;
}

bool PrepareArchive(const std::string& path, const char* workArchive, std::string& targetName, std::string& source,
                    bool compress) {
  bool compressed = !EndsWithNoCase(path, ".gz");
  targetName = TargetNameOf(path);
  // Checked before anything is printed or compressed: a name that does not
  // fit is refused, never cut into the name of another file.
  if (!FitsNameBuffer(targetName) || !FitsFloppyName(targetName)) return false;
  if (compressed && !FitsNameBuffer(workArchive)) return false;
  // So is a name whose later pieces would not fit: the refusal comes from
  // the longest piece name the set can need, before the first floppy. A
  // file that cannot be opened is reported by the step that opens it.
  int64_t length = LengthOf(path);
  if (length >= 0) {
    const std::string longest = LongestSpanPieceName(targetName, compressed ? GzipStreamBound(length) : length);
    if (!FitsNameBuffer(longest) || !FitsFloppyName(longest)) return false;
  }
  ConsoleOut.Print("%s ", path.c_str());
  if (!compressed) {
    source = path;
    return true;
  }
  ConsoleOut.Print(texts::kSpanCompression);
  source = workArchive;
  return !compress || CompressFile("gzip", path.c_str(), workArchive, nullptr);
}

}  // namespace span
