// Helpers shared by the codec and front-end tests: a temporary folder, whole-file bytes, generated inputs,
// and the console lines that a call printed.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "compress/gzip.h"
#include "compress/gzreport.h"
#include "console/console.h"
#include "platform/file.h"
#include "texts/codec.h"
#include "util/strings.h"

namespace codectest {

// A line of texts/codec.def as the console holds it: each %s replaced by the next of `fill`, and without the
// line end the console takes off.
inline std::string TextLine(const char* text, std::initializer_list<std::string> fill = {}) {
  std::string line = text;
  size_t at = 0;
  for (const std::string& part : fill) {
    at = line.find("%s", at);
    if (at == std::string::npos) return line + " <more to fill than %s>";
    line.replace(at, 2, part);
    at += part.size();
  }
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace codectest

// gtest shows a status by its name.
namespace codec {
inline void PrintTo(GzipStatus status, std::ostream* os) {
  static const char* const kNames[] = {"kDone",     "kReadError",     "kEndOfInput",   "kWriteError",
                                       "kNotGzip",  "kReservedFlags", "kHeaderCrc",    "kFormat",
                                       "kCrcError", "kLengthError",   "kTrailingData", "kOutOfMemory"};
  *os << kNames[static_cast<int>(status)];
}
}  // namespace codec

namespace codectest {

using namespace codec;
using namespace console;

using Bytes = std::vector<unsigned char>;

// A fresh folder under the system's temporary folder, removed with
// everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> serial{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ =
        std::filesystem::temp_directory_path() / ("kvcodec-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Full path of a file in the folder, as the program's 8-bit text.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& data) {
  kv::FileHandle f(kv::FileCreate(path.c_str()));
  ASSERT_TRUE(f.IsOpen()) << path;
  size_t done = 0;
  while (done < data.size()) {
    size_t chunk = data.size() - done < (1u << 20) ? data.size() - done : (1u << 20);
    int n = kv::FileWrite(f.Get(), data.data() + done, static_cast<unsigned>(chunk));
    ASSERT_GT(n, 0) << path;
    done += static_cast<size_t>(n);
  }
}

inline Bytes ReadBytes(const std::string& path) {
  Bytes data;
  kv::FileHandle f(kv::FileOpenRead(path.c_str()));
  if (!f.IsOpen()) return data;
  unsigned char buf[65536];
  for (;;) {
    int n = kv::FileRead(f.Get(), buf, sizeof buf);
    if (n <= 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  return data;
}

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A small deterministic generator (xorshift32): the same bytes on every
// machine and in both builds.
class Prng {
 public:
  explicit Prng(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }

 private:
  uint32_t s_;
};

// Text that compresses as prose does: words of a small French vocabulary,
// blanks, punctuation and line breaks.
inline Bytes TextLike(size_t size, uint32_t seed) {
  static const char* const kWords[] = {
      "la",          "disquette", "fichier", "de",      "le",      "copie",     "une",   "archive", "et",
      "lecteur",     "ecriture",  "des",     "morceau", "volume",  "dossier",   "ok",    "pour",    "sur",
      "compression", "suivante",  "est",     "dans",    "temps",   "programme", "texte", "mot",     "ligne",
      "numero",      "erreur",    "octets",  "Kelvane", "donnees", "reprise",   "fin",   "avec",    "sans"};
  constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
  Prng rng(seed);
  Bytes out;
  out.reserve(size + 16);
  int column = 0;
  while (out.size() < size) {
    uint32_t r = rng.Next();
    const char* w = kWords[r % kCount];
    for (const char* p = w; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    column += 1;
    uint32_t sep = (r >> 8) % 40;
    if (sep == 0) {
      out.push_back('.');
      out.push_back('\n');
      column = 0;
    } else if (sep == 1) {
      out.push_back(',');
      out.push_back(' ');
    } else if (sep == 2) {
      // A number now and then, as in a report.
      uint32_t n = (r >> 16) % 100000;
      std::string num = " " + std::to_string(n) + " ";
      out.insert(out.end(), num.begin(), num.end());
    } else if (column > 11) {
      out.push_back('\n');
      column = 0;
    } else {
      out.push_back(' ');
    }
  }
  out.resize(size);
  return out;
}

// Bytes that do not compress.
inline Bytes RandomBytes(size_t size, uint32_t seed) {
  Prng rng(seed);
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(rng.Next() >> 24);
  return out;
}

// Binds ConsoleOut to a list of lines for the life of the object.
class ConsoleLines {
 public:
  ConsoleLines() { ConsoleOut.Bind(&lines_); }
  ~ConsoleLines() { ConsoleOut.Bind(nullptr); }
  ConsoleLines(const ConsoleLines&) = delete;
  ConsoleLines& operator=(const ConsoleLines&) = delete;
  const std::vector<std::string>& Lines() const { return lines_.Items(); }
  void Clear() { lines_.Clear(); }

 private:
  TStringList lines_;
};

// Compresses a file with the codec as the front-end prepares it.
inline GzipStatus CompressPaths(const std::string& source, const std::string& destination, int level) {
  kv::FileHandle in(kv::FileOpenRead(source.c_str()));
  kv::FileHandle out(kv::FileCreate(destination.c_str()));
  if (!in.IsOpen() || !out.IsOpen()) return GzipStatus::kOutOfMemory;
  GzipState.CompressionLevel = level;
  GzipState.TimeStamp = 0;
  GzipState.InputCount = 0;
  SetGzipName(GzipState.InputName, source.c_str());
  SetGzipName(GzipState.OutputName, destination.c_str());
  return GzipCompress(in.Get(), out.Get()).status;
}

// Expands a stream file with the codec, as the front-end does (the whole
// stream from its first byte), or, `raw`, the one member decoder from byte
// 10 on; prints the codec's line as the front-end does.
inline GzipStatus ExpandPaths(const std::string& source, const std::string& destination, bool raw = false) {
  kv::FileHandle in(kv::FileOpenRead(source.c_str()));
  kv::FileHandle out(kv::FileCreate(destination.c_str()));
  if (!in.IsOpen() || !out.IsOpen()) return GzipStatus::kOutOfMemory;
  GzipState.InputCount = 0;
  GzipState.OutputCount = 0;
  SetGzipName(GzipState.InputName, source.c_str());
  SetGzipName(GzipState.OutputName, destination.c_str());
  if (raw) kv::FileSeek(in.Get(), 10);
  TGzipResult result = raw ? GzipExpand(in.Get(), out.Get()) : GzipExpandStream(in.Get(), out.Get());
  GzipReport(result);
  return result.status;
}

// The gzip stream of some bytes at a level, through real files.
inline Bytes CompressBytes(const TempDir& dir, const Bytes& data, int level) {
  std::string src = dir.File("plain.bin"), dst = dir.File("packed.gz");
  WriteBytes(src, data);
  EXPECT_EQ(CompressPaths(src, dst, level), GzipStatus::kDone);
  return ReadBytes(dst);
}

}  // namespace codectest
