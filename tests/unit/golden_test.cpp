// The compressor's exact output on a fixed input, in both builds: a set of floppies can only be repaired by
// compressing its source again into the same bytes, so a zlib that changes its output must be caught here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "compress/gzip.h"
#include "platform/file.h"

using namespace codec;

namespace {

using Bytes = std::vector<unsigned char>;

// SHA-256 (FIPS 180-4), enough for hashing test streams.
class Sha256 {
 public:
  Sha256() { Reset(); }
  // Puts the object back to the start of a message. Needed before hashing anything more once
  // HexDigest has run.
  void Reset() {
    static const uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (int i = 0; i < 8; ++i) h_[i] = kInit[i];
    length_ = 0;
    fill_ = 0;
  }
  // Takes the message in pieces of any size, with the same result however it is cut. 100 bytes
  // fill and compress one block and leave 36 waiting in block_. With size 0 the pointer is not
  // touched.
  void Add(const unsigned char* data, size_t size) {
    length_ += size;
    while (size > 0) {
      size_t take = 64 - fill_ < size ? 64 - fill_ : size;
      for (size_t i = 0; i < take; ++i) block_[fill_ + i] = data[i];
      fill_ += take;
      data += take;
      size -= take;
      // A full block is used at once, so between calls fill_ is below 64; the padding relies on
      // that.
      if (fill_ == 64) {
        Compress();
        fill_ = 0;
      }
    }
  }
  // Ends the message by adding the padding to the object's own state, so it can be called only
  // once for each message.
  std::string HexDigest() {
    // Taken before the padding, because Add counts the padding bytes into length_ as well.
    uint64_t bits = length_ * 8;
    unsigned char pad = 0x80;
    // One 0x80 byte, then zeros up to 56, leaves eight bytes of the block for the length. After
    // "abc" that is 52 zeros. With 56 message bytes the 0x80 is already past the mark, so the
    // zeros finish this block and run on to 56 in the next.
    Add(&pad, 1);
    unsigned char zero = 0;
    while (fill_ != 56) Add(&zero, 1);
    unsigned char len[8];
    // Highest byte first: the shift goes from 56 down to 0.
    for (int i = 0; i < 8; ++i) len[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // These eight bytes fill the block, so Add compresses it and h_ holds the final value.
    Add(len, 8);
    std::string hex;
    char buf[9];
    for (int i = 0; i < 8; ++i) {
      std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(h_[i]));
      hex += buf;
    }
    return hex;
  }

 private:
  // n must be from 1 to 31, as a shift by 32 is undefined; the calls below use 2 to 25.
  static uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  // Mixes block_ into h_. All the sums are meant to wrap modulo 2^32, hence uint32_t throughout.
  void Compress() {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    // Words are read highest byte first whatever the machine's own order: "abc" followed by 0x80
    // gives 0x61626380.
    for (int i = 0; i < 16; ++i)
      w[i] = (static_cast<uint32_t>(block_[4 * i]) << 24) | (static_cast<uint32_t>(block_[4 * i + 1]) << 16) |
             (static_cast<uint32_t>(block_[4 * i + 2]) << 8) | block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The result is added to the former state and does not replace it; this chains each block to
    // the ones before.
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
  }

  uint32_t h_[8];
  // Bytes added so far, padding included.
  uint64_t length_;
  unsigned char block_[64];
  // How many bytes of block_ are waiting, 0 to 63 between calls.
  size_t fill_;
};

std::string Sha256Hex(const Bytes& data) {
  Sha256 s;
  s.Add(data.data(), data.size());
  return s.HexDigest();
}

// The fixed input: 1048576 bytes of French-looking text from a 32-bit linear
// congruential generator. Never change it: the hashes below belong to it.
Bytes GoldenInput() {
  // The words, their number and their order are all part of the fixed input: the generator picks
  // by remainder, so one word more or less shifts every choice.
  static const char* const kWords[] = {"disquette", "fichier",  "la",      "de",      "archive",  "copie",
                                       "lecteur",   "suivante", "le",      "morceau", "et",       "volume",
                                       "donnees",   "une",      "Kelvane", "ok",      "ecriture", "des"};
  constexpr uint32_t kCount = sizeof kWords / sizeof kWords[0];
  uint32_t state = 20061995u;
  auto next = [&state] {
    // The product wraps modulo 2^32 by design. The low eight bits are dropped because they repeat
    // after short periods in such a generator.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  Bytes out;
  const size_t kSize = 1048576;
  // The last turn can run past the size by a word, a digit and a space, at most 11 bytes here, so
  // the buffer does not grow again.
  out.reserve(kSize + 32);
  unsigned words = 0;
  while (out.size() < kSize) {
    uint32_t r = next();
    for (const char* p = kWords[r % kCount]; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    ++words;
    // One number serves three choices: its remainder picks the word, five higher bits give a
    // separator from 0 to 31, and the bits from 20 up give the digit.
    uint32_t sep = (r >> 12) % 32;
    // Every 13th word ends a line whatever the separator says, which bounds the line length.
    if (sep == 0 || words % 13 == 0) {
      out.push_back('\n');
    } else if (sep == 1) {
      out.push_back(static_cast<unsigned char>('0' + (r >> 20) % 10));
      out.push_back(' ');
    } else {
      out.push_back(' ');
    }
  }
  // Cuts the last word or separator off at exactly the wanted size.
  out.resize(kSize);
  return out;
}

// A file that does not open gives no bytes, and a failed read ends the loop like the end of the
// file; either shows up in the caller's length check.
Bytes ReadAll(const std::string& path) {
  Bytes data;
  kv::FileHandle f(kv::FileOpenRead(path.c_str()));
  unsigned char buf[65536];
  int n;
  while (f.IsOpen() && (n = kv::FileRead(f.Get(), buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  return data;
}

// Proves the local hash before the golden values are trusted to it. The 56-character text forces a
// second padding block, and a million bytes are exactly 15625 blocks, so there the padding stands
// in a block of its own.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Bytes abc = {'a', 'b', 'c'};
  EXPECT_EQ(Sha256Hex(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256Hex(Bytes(two.begin(), two.end())),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  Bytes million(1000000, 'a');
  EXPECT_EQ(Sha256Hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

struct Golden {
  int level;
  size_t length;
  const char* sha256;
};

class GoldenStream : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenStream, SameBytesAsEver) {
  const Golden& g = GetParam();
  Bytes input = GoldenInput();
  // Checked first, and fatal, so that a slip in the generator is not taken for a change in the
  // compressor.
  ASSERT_EQ(Sha256Hex(input), "fe8776c3c36aeb2565e8ef0bc69695cf76306fe32177ba4c7203fcd0ce3a576b")
      << "the fixed input itself changed";
  auto dir = std::filesystem::temp_directory_path() /
             ("kvgolden-" + std::to_string(g.level) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  std::string src = (dir / "input.txt").string(), dst = (dir / "input.gz").string();
  {
    kv::FileHandle f(kv::FileCreate(src.c_str()));
    ASSERT_TRUE(f.IsOpen());
    ASSERT_EQ(kv::FileWrite(f.Get(), input.data(), static_cast<unsigned>(input.size())),
              static_cast<int>(input.size()));
  }
  GzipStatus result;
  {
    kv::FileHandle in(kv::FileOpenRead(src.c_str()));
    kv::FileHandle out(kv::FileCreate(dst.c_str()));
    ASSERT_TRUE(in.IsOpen() && out.IsOpen());
    // The codec takes its settings from this shared object, and they reach the stream: the level
    // sets the matcher and the header's XFL byte. InputCount must start at 0 because the codec
    // counts on from the value it finds and writes the total into the trailer.
    GzipState.CompressionLevel = g.level;
    GzipState.TimeStamp = 0;
    GzipState.InputCount = 0;
    SetGzipName(GzipState.InputName, src.c_str());
    SetGzipName(GzipState.OutputName, dst.c_str());
    result = GzipCompress(in.Get(), out.Get()).status;
  }
  Bytes stream = ReadAll(dst);
  std::error_code ec;
  // The folder goes before the result is checked, so that a failed check here leaves nothing
  // behind; errors of the removal are ignored.
  std::filesystem::remove_all(dir, ec);
  ASSERT_EQ(result, GzipStatus::kDone);
  EXPECT_EQ(stream.size(), g.length);
  EXPECT_EQ(Sha256Hex(stream), g.sha256) << "level " << g.level << ": the compressor's bytes changed";
}

// Each length and hash belongs to one level and to the settings made in the test. A different
// header byte changes the hash as surely as different DEFLATE data.
INSTANTIATE_TEST_SUITE_P(
    Levels, GoldenStream,
    ::testing::Values(Golden{1, 249415, "ecd16ef02b662d7654a193766a4fef981a5417dfe176eea12875be0f0c6ab3ff"},
                      Golden{6, 181210, "08e39f4366b4f763048141949b6b0f0c2af69378743ad60989bb5f582354a56a"},
                      Golden{9, 173481, "ea1d97d04d8f30d31a9001e4efc6f381f2352337799af87aa84850f32217e5d4"}),
    [](const ::testing::TestParamInfo<Golden>& i) { return "level" + std::to_string(i.param.level); });

}  // namespace
