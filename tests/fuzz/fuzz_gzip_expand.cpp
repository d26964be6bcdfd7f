// Fuzz target of the gzip expand path: any bytes as a ".gz" file, expanded as the program expands one and
// checked against zlib's own inflate and the trailer.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compress/compress.h"
#include "console/console.h"
#include "tests/fuzz/fuzz_support.h"
#include "texts/codec.h"
#include "util/strings.h"

using namespace codec;
using namespace console;

namespace {

// What zlib's own gzip reader expects of the stream, member by member, with
// the program's rule around them: the first member must begin with 1F 8B 08,
// zero padding may follow any member, and anything else after a member must
// be a whole, sound member header.
struct Expected {
  const char* failure = nullptr;  // the codec's message, or null for a success
  std::string output;             // every byte the members decode to
};

Expected Inflate(const uint8_t* data, size_t size) {
  Expected e;
  // The file must begin with ID1, ID2 and CM of a gzip member.
  const uint8_t want[3] = {0x1f, 0x8b, 0x08};
  for (size_t i = 0; i < 3; ++i) {
    if (i >= size) {
      e.failure = texts::kCodecUnexpectedEnd;
      return e;
    }
    if (data[i] != want[i]) {
      e.failure = texts::kCodecNotGzip;
      return e;
    }
  }
  std::vector<unsigned char> buffer(65536);
  size_t pos = 0;
  for (bool first = true;; first = false) {
    // After a member, zero bytes are padding; the end of the file there ends the stream.
    if (!first) {
      while (pos < size && data[pos] == 0) ++pos;
      if (pos == size) return e;
    }
    z_stream z;
    std::memset(&z, 0, sizeof z);
    gz_header head;
    std::memset(&head, 0, sizeof head);
    if (inflateInit2(&z, 15 + 16) != Z_OK || inflateGetHeader(&z, &head) != Z_OK) kvfuzz::Fail("zlib cannot start");
    z.next_in = const_cast<Bytef*>(data + pos);
    z.avail_in = static_cast<uInt>(size - pos);
    int rc;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      rc = inflate(&z, Z_NO_FLUSH);
      e.output.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (rc == Z_OK);
    std::string message = z.msg ? z.msg : "";
    pos = size - z.avail_in;
    if (rc == Z_STREAM_END) {
      // sound member
    } else if (!first && head.done != 1) {
      // After a member, bytes that are no whole and sound member header.
      e.failure = texts::kCodecTrailingData;
    } else if (rc == Z_BUF_ERROR) {
      e.failure = texts::kCodecUnexpectedEnd;
    } else if (rc == Z_MEM_ERROR) {
      e.failure = texts::kCodecOutOfMemory;
    } else {
      // zlib compares CRC32 as soon as it has it; the program reads the
      // whole trailer first, and its end too early is the end of the file.
      if (message == "incorrect data check")
        e.failure = z.avail_in < 4 ? texts::kCodecUnexpectedEnd : texts::kCodecCrcError;
      else if (message == "incorrect length check")
        e.failure = texts::kCodecLengthError;
      else if (message == "unknown header flags set")
        e.failure = texts::kCodecReservedFlags;
      else if (message == "header crc mismatch")
        e.failure = texts::kCodecHeaderCrc;
      else
        e.failure = texts::kCodecFormatViolated;
    }
    inflateEnd(&z);
    if (e.failure) return e;
  }
}

struct Bench {
  kvfuzz::Scratch scratch;
  std::string input = scratch / "entree.gz";
  std::string output = scratch / "sortie";
  TStringList memo;
  Bench() { ConsoleOut.Bind(&memo); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench bench;
  if (!kvfuzz::WriteFile(bench.input, data, size)) kvfuzz::Fail("cannot write the input");
  // A file of that name is there before: only a checked stream replaces it.
  static const std::string kOld = "ancien contenu\n";
  if (!kvfuzz::WriteFile(bench.output, kOld)) kvfuzz::Fail("cannot write the old output");

  bool ok = DecompressFile("gzip", bench.input.c_str(), bench.output.c_str(), nullptr);
  Expected e = Inflate(data, size);

  bool exists = false;
  std::string output = kvfuzz::ReadFile(bench.output, &exists);
  std::vector<std::string> lines = bench.memo.Items();
  std::string shown;
  for (const std::string& line : lines) shown += line + "\n";

  if (!e.failure) {
    kvfuzz::Check(ok, "a sound stream was refused", shown);
    kvfuzz::Check(exists && output == e.output, "the output differs from zlib's");
    kvfuzz::Check(lines.empty(), "a success printed something", shown);
  } else {
    kvfuzz::Check(!ok, "a broken stream was taken as sound", e.failure);
    kvfuzz::Check(exists && output == kOld, "a failed expansion changed the file already there");
    // The codec's lines all begin with the input's name; exactly one, the
    // one for this failure.
    int codecLines = 0;
    for (const std::string& line : lines)
      if (line.compare(0, bench.input.size(), bench.input) == 0) ++codecLines;
    kvfuzz::Check(codecLines == 1, "not exactly one failure line from the codec", shown);
    std::string want = bench.input + ": " + e.failure;
    bool found = false;
    for (const std::string& line : lines) found = found || line == want;
    kvfuzz::Check(found, "the failure line is not the expected one", want + " / " + shown);
  }
  kvfuzz::Check(!ConsoleOut.LineOpen(), "a console line was left open", shown);

  // Nothing but the input and the output in the folder.
  for (const std::string& name : kvfuzz::Scratch::Entries(bench.scratch.Path()))
    kvfuzz::Check(name == "entree.gz" || name == "sortie", "a stray file was left", name);
  // What a run keeps goes with it, so that libFuzzer sees no memory held from one run to the next.
  bench.memo.Clear();
  return 0;
}
