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
#include "util/strings.h"

namespace {

// What zlib's own gzip reader expects of the stream, member by member.
struct Expected {
  const char* failure = nullptr;  // the codec's message, or null for a success
  std::string output;             // every byte the members decode to
};

// Where the first member's DEFLATE data would begin after its optional
// header fields, or 0 when the header ends early.
size_t HeaderEnd(const std::string& s, size_t& hcrcAt) {
  if (s.size() < 10) return 0;
  unsigned flags = static_cast<unsigned char>(s[3]);
  size_t at = 10;
  if (flags & 0x04) {
    if (s.size() < at + 2) return 0;
    at += 2 + (static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
  }
  for (unsigned field : {0x08u, 0x10u}) {
    if (!(flags & field)) continue;
    while (at < s.size() && s[at] != '\0') ++at;
    if (at >= s.size()) return 0;
    ++at;
  }
  hcrcAt = (flags & 0x02) ? at : std::string::npos;
  return at <= s.size() ? at : 0;
}

Expected Inflate(const uint8_t* data, size_t size) {
  Expected e;
  std::string s(reinterpret_cast<const char*>(data), size);
  // The program does not look at the first member's ID and method bytes:
  // zlib is shown them as they must be. A header CRC then covers the bytes
  // as the program reads them, so it is made to agree or disagree with the
  // changed bytes as it agrees or disagrees with the stream's own.
  const char want[3] = {'\x1f', '\x8b', '\x08'};
  std::string original = s;
  for (size_t i = 0; i < 3 && i < s.size(); ++i) s[i] = want[i];
  size_t hcrcAt = std::string::npos;
  if (original != s && HeaderEnd(s, hcrcAt) && hcrcAt != std::string::npos && hcrcAt + 2 <= s.size()) {
    auto crc16 = [&](const std::string& bytes) {
      return static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(hcrcAt)) &
                                   0xFFFF);
    };
    unsigned stored = static_cast<unsigned char>(s[hcrcAt]) | (static_cast<unsigned char>(s[hcrcAt + 1]) << 8);
    unsigned fixed = crc16(s) ^ (stored == crc16(original) ? 0 : 1);
    s[hcrcAt] = static_cast<char>(fixed & 0xFF);
    s[hcrcAt + 1] = static_cast<char>(fixed >> 8);
  }

  std::vector<unsigned char> buffer(65536);
  size_t pos = 0;
  for (;;) {
    // Every member's ten fixed header bytes are read before any is looked at.
    if (size - pos < 10) {
      e.failure = "fin de fichier inattendue";
      return e;
    }
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, 15 + 16) != Z_OK) kvfuzz::Fail("zlib cannot start");
    z.next_in = reinterpret_cast<Bytef*>(&s[pos]);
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
    if (rc == Z_BUF_ERROR) {
      e.failure = "fin de fichier inattendue";
    } else if (rc == Z_MEM_ERROR) {
      e.failure = "out of memory";
    } else if (rc != Z_STREAM_END) {
      // zlib compares CRC32 as soon as it has it; the program reads the
      // whole trailer first, and its end too early is the end of the file.
      if (message == "incorrect data check")
        e.failure = z.avail_in < 4 ? "fin de fichier inattendue" : "invalid compressed data--crc error";
      else if (message == "incorrect length check")
        e.failure = "invalid compressed data--length error";
      else if (message == "unknown header flags set")
        e.failure = "invalid compressed data--reserved header flags set";
      else if (message == "header crc mismatch")
        e.failure = "invalid compressed data--header crc error";
      else
        e.failure = "invalid compressed data--format violated";
    }
    inflateEnd(&z);
    if (e.failure) return e;
    // Another member when its ID bytes follow; anything else is left alone.
    if (size - pos < 2 || s[pos] != '\x1f' || s[pos + 1] != '\x8b') return e;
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
