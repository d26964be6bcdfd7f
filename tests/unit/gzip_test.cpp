// The gzip stream codec: its exact bytes, round trips of every size class, and each failure line of the expander.
#include "compress/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec_support.h"
#include "compress/gzcheck.h"
#include "compress/gzreport.h"
#include "platform/file.h"
#include "platform/filefault.h"

using namespace codec;
using namespace console;

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using codectest::Bytes;
using codectest::ConsoleLines;
using codectest::TempDir;

// Takes int so that variables and character literals can stand among the bytes without narrowing
// errors. Values are cut to eight bits.
Bytes Hex(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(static_cast<unsigned char>(v));
  return b;
}

// The caller makes sure that four bytes exist from `at`. The casts come before the shifts because
// a byte of 0x80 or more, promoted to int, would overflow when moved up 24 places.
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void PutLe32(Bytes& b, uint32_t v) {
  // Lowest byte first, as the gzip trailer stores its numbers: 8 becomes 08 00 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The ten header bytes the codec writes at level 6.
Bytes Header6() { return Hex({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}); }

// A stream by hand: the fixed header, DEFLATE bytes, then a trailer for `plain`.
Bytes HandStream(const Bytes& deflate, const Bytes& plain) {
  Bytes s = Header6();
  s.insert(s.end(), deflate.begin(), deflate.end());
  // CRC first, then length, as the trailer has them. Nothing here checks that the DEFLATE bytes
  // really give `plain`; the caller is responsible for that.
  PutLe32(s, static_cast<uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))));
  PutLe32(s, static_cast<uint32_t>(plain.size()));
  return s;
}

// zlib's own gzip writer (windowBits 31): a 10-byte header unless a header
// record with a name is given.
Bytes ZlibGzip(const Bytes& data, gz_header* header = nullptr) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (header) {
    EXPECT_EQ(deflateSetHeader(&z, header), Z_OK);
  }
  // deflateBound is asked after the header record is set, so that a stored name is counted. The
  // room must hold the whole stream, since deflate is called once with Z_FINISH and has to end
  // there.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib's own gzip reader: the independent check of our header and trailer.
bool ZlibGunzip(const Bytes& stream, Bytes& plain) {
  z_stream z{};
  // Window bits 31 are 15 for the largest window plus 16 for gzip framing, so zlib itself checks
  // the header, the CRC and the length.
  if (inflateInit2(&z, 31) != Z_OK) return false;
  plain.clear();
  unsigned char buf[65536];
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // Runs for the last round too, when inflate has already returned Z_STREAM_END with bytes still
    // in the buffer. A cut stream ends the loop with another code and so gives false.
    plain.insert(plain.end(), buf, buf + (sizeof buf - z.avail_out));
  } while (rc == Z_OK);
  inflateEnd(&z);
  // Leftover input counts as a failure: only one member that ends exactly at the last byte passes.
  return rc == Z_STREAM_END && z.avail_in == 0;
}

// Expands a stream through real files; `lines` gets what the codec printed.
struct Expanded {
  GzipStatus result;
  Bytes plain;
  std::vector<std::string> lines;
  std::string input;  // the input name used in messages
};

// The whole stream from its first byte, as the front-end expands it; or,
// `raw`, the member decoder alone from byte 10.
Expanded Expand(const TempDir& dir, const Bytes& stream, bool raw = false) {
  Expanded e;
  // The file names are fixed, so each call in the same folder replaces the files of the call
  // before.
  e.input = dir.File("in.gz");
  std::string out = dir.File("out.bin");
  codectest::WriteBytes(e.input, stream);
  // Made before the expansion, so that what is printed during it can be read back below.
  ConsoleLines console;
  e.result = codectest::ExpandPaths(e.input, out, raw);
  e.plain = codectest::ReadBytes(out);
  e.lines = console.Lines();
  return e;
}

// ---------------------------------------------------------------------------
// The bytes the compressor writes.

TEST(GzipBytes, EmptyInputIsTwentyBytesAtEveryLevel) {
  TempDir dir;
  for (int level = 1; level <= 9; ++level) {
    Bytes s = codectest::CompressBytes(dir, {}, level);
    // XFL as zlib sets it: 4 for the fastest level, 2 for the best, 0 between.
    int xfl = level == 1 ? 4 : level == 9 ? 2 : 0;
    // Ten header bytes, 03 00 for an empty final block with fixed codes, then a CRC of 0 and a
    // length of 0: 10 + 2 + 8 = 20.
    EXPECT_EQ(s, Hex({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, xfl,  0x03,
                      0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}))
        << "level " << level;
  }
}

TEST(GzipBytes, AbcIsOneFixedBlock) {
  TempDir dir;
  // After the header come five DEFLATE bytes, then the CRC 0x352441C2 and the length 3, both
  // lowest byte first. The same five bytes serve as a hand-made stream in the GzipBroken cases.
  EXPECT_EQ(codectest::CompressBytes(dir, codectest::ToBytes("abc"), 6),
            Hex({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x4B, 0x4C,
                 0x4A, 0x06, 0x00, 0xC2, 0x41, 0x24, 0x35, 0x03, 0x00, 0x00, 0x00}));
}

TEST(GzipBytes, TrailerHoldsCrc32AndLength) {
  TempDir dir;
  Bytes s = codectest::CompressBytes(dir, codectest::ToBytes("123456789"), 6);
  // Ten header bytes and eight of trailer: below 18 the offsets counted from the end would reach
  // into the header.
  ASSERT_GE(s.size(), 18u);
  // The well-known CRC-32 check value for these nine digits.
  EXPECT_EQ(Le32(s, s.size() - 8), 0xCBF43926u);
  EXPECT_EQ(Le32(s, s.size() - 4), 9u);
}

TEST(GzipBytes, SameInputGivesSameStreamAndOnlyXflTellsTheLevel) {
  TempDir dir;
  Bytes text = codectest::TextLike(300000, 11);
  Bytes streams[3];
  const int levels[3] = {1, 6, 9};
  const unsigned char xfl[3] = {4, 0, 2};
  for (int i = 0; i < 3; ++i) {
    streams[i] = codectest::CompressBytes(dir, text, levels[i]);
    // A second run in the same process must repeat the stream byte for byte, so no state left by
    // the first run may reach it.
    EXPECT_EQ(codectest::CompressBytes(dir, text, levels[i]), streams[i]) << "level " << levels[i];
    ASSERT_GT(streams[i].size(), 10u);
    EXPECT_EQ(streams[i][8], xfl[i]);
  }
  for (int i = 1; i < 3; ++i) {
    // Only byte 8 is blanked before comparing, so the time, the flags and the system byte have to
    // be equal at all levels.
    Bytes a(streams[0].begin(), streams[0].begin() + 10), b(streams[i].begin(), streams[i].begin() + 10);
    a[8] = b[8] = 0;
    EXPECT_EQ(a, b) << "header differs beyond XFL at level " << levels[i];
  }
  // The levels really are different matchers.
  EXPECT_GT(streams[0].size(), streams[1].size());
  // Levels 6 and 9 may find the same matches, so equality is allowed here, while level 1 must be
  // strictly larger.
  EXPECT_GE(streams[1].size(), streams[2].size());
}

TEST(GzipBytes, CountsAfterEachCall) {
  TempDir dir;
  Bytes text = codectest::TextLike(100000, 3);
  // The counter runs on from its present value, so it is cleared to make the check below exact.
  GzipState.OutputCount = 0;
  Bytes s = codectest::CompressBytes(dir, text, 6);
  EXPECT_EQ(GzipState.InputCount, text.size());
  EXPECT_EQ(GzipState.OutputCount, s.size());
  Expanded e = Expand(dir, s);
  EXPECT_EQ(e.result, GzipStatus::kDone);
  // The two counts change sides: for the expander the output is the plain text and the input the
  // stream.
  EXPECT_EQ(GzipState.OutputCount, text.size());
  EXPECT_EQ(GzipState.InputCount, s.size());
  e = Expand(dir, s, true);
  EXPECT_EQ(e.result, GzipStatus::kDone);
  // The member decoder starts behind the ten-byte header and so does not count it.
  EXPECT_EQ(GzipState.InputCount, s.size() - 10);
}

TEST(GzipBytes, FailedReadFailsTheCall) {
  // A descriptor open for writing only cannot be read. The failure is not
  // taken for the end of the file: no complete member is written and the
  // call fails with the input's error line.
  TempDir dir;
  std::string wo = dir.File("writeonly.bin"), dst = dir.File("out.gz");
  kv::FileHandle in(kv::FileCreate(wo.c_str()));
  kv::FileHandle out(kv::FileCreate(dst.c_str()));
  ASSERT_TRUE(in.IsOpen() && out.IsOpen());
  GzipState.CompressionLevel = 6;
  GzipState.InputCount = 0;
  SetGzipName(GzipState.InputName, wo.c_str());
  SetGzipName(GzipState.OutputName, dst.c_str());
  ConsoleLines console;
  TGzipResult r = GzipCompress(in.Get(), out.Get());
  EXPECT_EQ(r.status, GzipStatus::kReadError);
  // A failed read carries the system's error code. A write that merely takes nothing reports 0, as
  // the GzipFileLayer test shows.
  EXPECT_NE(r.error, 0);
  out.Close();
  // The codec only returns its result; the line appears when GzipReport is called with it.
  EXPECT_TRUE(console.Lines().empty()) << "the codec printed";
  GzipReport(r);
  EXPECT_EQ(console.Lines(), std::vector<std::string>{codectest::TextLine(texts::kCodecFileError, {wo})});
  // The smallest complete member, that of an empty file, has 20 bytes. Fewer proves that the
  // failed read was not turned into a valid empty archive.
  EXPECT_LT(codectest::ReadBytes(dst).size(), 20u);
  EXPECT_EQ(GzipState.InputCount, 0u);
  // The next call is not affected.
  console.Clear();
  Bytes text = codectest::TextLike(1000, 1);
  Bytes s = codectest::CompressBytes(dir, text, 6);
  Bytes back;
  EXPECT_TRUE(ZlibGunzip(s, back) && back == text);
  EXPECT_TRUE(console.Lines().empty());
}

// ---------------------------------------------------------------------------
// Round trips.

struct Trip {
  size_t size;
  bool text;
  int level;
};

class GzipRoundTrip : public ::testing::TestWithParam<Trip> {};

TEST_P(GzipRoundTrip, ExpandsToTheSameBytes) {
  const Trip& t = GetParam();
  TempDir dir;
  // The seed follows from the size, so each case has its own content and is the same on every run.
  Bytes data = t.text ? codectest::TextLike(t.size, static_cast<uint32_t>(t.size) + 1)
                      : codectest::RandomBytes(t.size, static_cast<uint32_t>(t.size) + 2);
  ConsoleLines console;
  Bytes s = codectest::CompressBytes(dir, data, t.level);
  Bytes viaZlib;
  // zlib judges the stream first, and the test stops if it refuses. A fault of the compressor is
  // thus told apart from one of the expander.
  ASSERT_TRUE(ZlibGunzip(s, viaZlib)) << "zlib's own reader refuses the stream";
  EXPECT_TRUE(viaZlib == data);
  Expanded e = Expand(dir, s);
  EXPECT_EQ(e.result, GzipStatus::kDone);
  EXPECT_TRUE(e.plain == data) << "expanded " << e.plain.size() << " of " << data.size() << " bytes";
  EXPECT_TRUE(e.lines.empty());
  EXPECT_TRUE(console.Lines().empty());
}

std::vector<Trip> Trips() {
  std::vector<Trip> trips;
  // One below, at and above 32768 and 65536, where DEFLATE's window and the codec's buffers have
  // their edges, and 131079, which is four times 32768 plus 7.
  const size_t sizes[] = {0, 1, 2, 100, 32767, 32768, 32769, 65535, 65536, 65537, 131079};
  for (size_t size : sizes)
    for (bool text : {true, false})
      for (int level : {1, 6, 9}) trips.push_back({size, text, level});
  // A few large inputs, so that every buffer is filled and emptied many times. With the 66 small
  // cases these make 72.
  for (int level : {1, 6, 9}) {
    trips.push_back({4u << 20, true, level});
    trips.push_back({3u << 20, false, level});
  }
  return trips;
}

INSTANTIATE_TEST_SUITE_P(Sizes, GzipRoundTrip, ::testing::ValuesIn(Trips()),
                         [](const ::testing::TestParamInfo<Trip>& i) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores: "text32768_level6".
                           return std::string(i.param.text ? "text" : "random") + std::to_string(i.param.size) +
                                  "_level" + std::to_string(i.param.level);
                         });

// ---------------------------------------------------------------------------
// Streams the expander refuses, each with its one line.

// Each after the input name: ": " and the codec's text.
const std::string kEofLine = std::string(": ") + texts::kCodecUnexpectedEnd;
const std::string kFormatLine = std::string(": ") + texts::kCodecFormatViolated;
const std::string kCrcLine = std::string(": ") + texts::kCodecCrcError;
const std::string kLengthLine = std::string(": ") + texts::kCodecLengthError;
const std::string kNotGzipLine = std::string(": ") + texts::kCodecNotGzip;
const std::string kTrailingLine = std::string(": ") + texts::kCodecTrailingData;
// These point into the strings above, which are built first because objects in one file are
// initialized in the order they are defined. The strings are constant and live as long as the
// program, so the pointers stay good.
const char* const kEof = kEofLine.c_str();
const char* const kFormat = kFormatLine.c_str();
const char* const kCrc = kCrcLine.c_str();
const char* const kLength = kLengthLine.c_str();
const char* const kNotGzip = kNotGzipLine.c_str();
const char* const kTrailing = kTrailingLine.c_str();

// Makes the same bytes at every call, from a fixed seed, so a test may call it again and rely on
// the same offsets.
Bytes SmallStream() {
  TempDir dir;
  return codectest::CompressBytes(dir, codectest::TextLike(3000, 5), 6);
}

TEST(GzipExpandFails, CutAnywhereAfterTheHeader) {
  TempDir dir;
  Bytes s = SmallStream();
  ASSERT_GT(s.size(), 100u);
  // Begins at 0, so an empty file and a partly cut header count as well: while the bytes present
  // are right, the answer is an unexpected end and not a foreign format.
  for (size_t cut = 0; cut < s.size(); ++cut) {
    Expanded e = Expand(dir, Bytes(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(e.result, GzipStatus::kEndOfInput) << "cut at " << cut;
    ASSERT_EQ(e.lines, std::vector<std::string>{e.input + kEof}) << "cut at " << cut;
  }
}

TEST(GzipExpandFails, CutInALongStream) {
  // Cuts at and around the edges of the 32768-byte input buffer.
  TempDir dir;
  // Random bytes do not compress, so the stream is longer than 200000 bytes and all the cuts below
  // lie inside it. The last three lose the final DEFLATE byte with the trailer, the trailer alone,
  // and one byte of the trailer.
  Bytes s = codectest::CompressBytes(dir, codectest::RandomBytes(200000, 9), 6);
  for (size_t cut : {size_t{10 + 32767}, size_t{10 + 32768}, size_t{10 + 32769}, size_t{10 + 65536}, s.size() - 9,
                     s.size() - 8, s.size() - 1}) {
    Expanded e = Expand(dir, Bytes(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(e.result, GzipStatus::kEndOfInput) << "cut at " << cut;
    EXPECT_EQ(e.lines, std::vector<std::string>{e.input + kEof}) << "cut at " << cut;
  }
}

// One case of the table below. The stream comes from a function so that it is built when its test
// runs, not while the table is set up.
struct Broken {
  const char* name;
  std::function<Bytes()> make;
  const char* message;  // after the input name; null: the stream is sound
};

class GzipBroken : public ::testing::TestWithParam<Broken> {};

TEST_P(GzipBroken, PrintsOneLine) {
  const Broken& b = GetParam();
  TempDir dir;
  Expanded e = Expand(dir, b.make());
  if (!b.message) {
    EXPECT_EQ(e.result, GzipStatus::kDone);
    EXPECT_TRUE(e.lines.empty());
    return;
  }
  // The table gives only the printed line, which names the kind of failure; the status just has to
  // be something other than success.
  EXPECT_NE(e.result, GzipStatus::kDone);
  EXPECT_EQ(e.lines, std::vector<std::string>{e.input + b.message});
}

// Starts from a sound stream, so the change made by the callback is the only fault in it.
Bytes Mutated(std::function<void(Bytes&)> change) {
  Bytes s = SmallStream();
  change(s);
  return s;
}

// Room after the hand-made DEFLATE bytes, so that the decoder has enough
// input to find the fault rather than the end of the file.
Bytes Padded(Bytes deflate) {
  // The trailer behind the padding belongs to empty data and is not meant to be reached: the fault
  // has to be found in the first bytes.
  deflate.resize(deflate.size() + 16, 0);
  return HandStream(deflate, {});
}

// Most cases damage one field. Counted from the end, bytes 8 to 5 are the CRC and bytes 4 to 1 the
// length, each lowest byte first.
INSTANTIATE_TEST_SUITE_P(
    Streams, GzipBroken,
    ::testing::Values(Broken{"crc", [] { return Mutated([](Bytes& s) { s[s.size() - 8] ^= 0x01; }); }, kCrc},
                      Broken{"isize", [] { return Mutated([](Bytes& s) { s[s.size() - 1] ^= 0x80; }); }, kLength},
                      Broken{"crc_and_isize",
                             [] {
                               return Mutated([](Bytes& s) {
                                 // Touches the highest CRC byte and the lowest length byte. With
                                 // both wrong, the CRC line must be the one printed, so the CRC is
                                 // compared first.
                                 s[s.size() - 5] ^= 0x10;
                                 s[s.size() - 4] ^= 0x01;
                               });
                             },
                             kCrc},
                      Broken{"block_type_3", [] { return Padded(Hex({0x07})); }, kFormat},
                      Broken{"stored_len_nlen",
                             [] {
                               // A final stored block with length 5. Its complement should be FA
                               // FF but is 00 00.
                               return Padded(Hex({0x01, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'}));
                             },
                             kFormat},
                      Broken{"stored_sound",
                             [] {
                               // The same block with the right complement: 0x0005 inverted is
                               // 0xFFFA, stored as FA FF.
                               return HandStream(Hex({0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}),
                                                 codectest::ToBytes("hello"));
                             },
                             nullptr},
                      Broken{"fixed_block_sound",
                             [] {
                               return HandStream(Hex({0x4B, 0x4C, 0x4A, 0x06, 0x00}), codectest::ToBytes("abc"));
                             },
                             nullptr},
                      // Dynamic block announcing 287 literal/length codes.
                      Broken{"too_many_length_codes",
                             [] {
                               // 0xF5 is 11110101, read from the low end: 1 for the final block, 2
                               // for dynamic codes, then 30 in five bits. 257 + 30 = 287, one more
                               // than the 286 allowed.
                               return Padded(Hex({0xF5, 0x00, 0x00}));
                             },
                             kFormat},
                      // Dynamic block announcing 31 distance codes.
                      Broken{"too_many_distance_codes",
                             [] {
                               // 0x05 gives a final dynamic block with 257 length codes. The low
                               // five bits of 0x1E are 30, so there would be 31 distance codes
                               // where 30 are the limit.
                               return Padded(Hex({0x05, 0x1E, 0x00}));
                             },
                             kFormat},
                      // Code-length code of three 1-bit codes: over-subscribed.
                      Broken{"oversubscribed_code",
                             [] {
                               // All three counts are 0, so four code lengths of three bits
                               // follow, from bit 17 on: 1, 1, 1 and 0. Only two codes of one bit
                               // can exist.
                               return Padded(Hex({0x05, 0x00, 0x92, 0x00}));
                             },
                             kFormat},
                      // Fixed block with literal/length symbol 286.
                      Broken{"length_symbol_286",
                             [] {
                               // After the three header bits comes the code 11000110. Eight-bit
                               // codes from 11000000 stand for symbols from 280, so this is 286,
                               // which has no meaning.
                               return Padded(Hex({0x1B, 0x03}));
                             },
                             kFormat},
                      // Fixed block: length 3, then distance symbol 30.
                      Broken{"distance_symbol_30",
                             [] {
                               // The code 0000001 is symbol 257, length 3. The next five bits are
                               // 11110, distance symbol 30, and the valid ones end at 29.
                               return Padded(Hex({0x03, 0x3E}));
                             },
                             kFormat},
                      // Fixed block: a copy from one byte back at the very start.
                      Broken{"distance_before_start",
                             [] {
                               // Again length 3, then distance symbol 0, one byte back, when no
                               // byte has been put out yet.
                               return Padded(Hex({0x03, 0x02}));
                             },
                             kFormat},
                      Broken{"only_the_header", [] { return Header6(); }, kEof},
                      Broken{"shorter_than_the_header",
                             [] {
                               // What is there matches a gzip header, so this is a file that ends
                               // too soon, not a foreign one.
                               return Hex({0x1F, 0x8B, 0x08});
                             },
                             kEof},
                      Broken{"empty_file", [] { return Bytes(); }, kEof},
                      Broken{"bytes_after_trailer",
                             [] {
                               Bytes s = SmallStream();
                               // More than two input buffers of 32768 bytes, so the rest cannot
                               // all have been read along with the member.
                               Bytes junk = codectest::RandomBytes(70000, 4);
                               s.insert(s.end(), junk.begin(), junk.end());
                               return s;
                             },
                             kTrailing},
                      Broken{"other_header_bytes",
                             [] {
                               return Mutated([](Bytes& s) {
                                 const unsigned char other[10] = {0x00, 0x00, 0x09, 0xFF, 0x12,
                                                                  0x34, 0x56, 0x78, 0x02, 0x0B};
                                 // The first two bytes are no longer the gzip mark, so the
                                 // whole-stream reader refuses the file. The member decoder alone
                                 // accepts the same change in OtherHeaderBytesDoNotMatter.
                                 std::memcpy(s.data(), other, 10);
                               });
                             },
                             kNotGzip},
                      Broken{"zlib_gzip_writer", [] { return ZlibGzip(codectest::TextLike(50000, 8)); }, nullptr}),
    [](const ::testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

TEST(GzipExpandFails, CrcErrorComesAfterTheWholeOutput) {
  TempDir dir;
  Bytes text = codectest::TextLike(100000, 12);
  Bytes s = codectest::CompressBytes(dir, text, 6);
  // The second byte of the stored CRC; the data itself is untouched.
  s[s.size() - 7] ^= 0x40;
  Expanded e = Expand(dir, s);
  EXPECT_EQ(e.result, GzipStatus::kCrcError);
  EXPECT_EQ(e.lines, std::vector<std::string>{e.input + kCrc});
  // The CRC can only be compared after the last byte, so the full and correct output is already in
  // the file when the error is reported.
  EXPECT_TRUE(e.plain == text);
}

TEST(GzipMemberAlone, SecondMemberIsIgnored) {
  TempDir dir;
  Bytes first = codectest::TextLike(40000, 1), second = codectest::TextLike(40000, 2);
  Bytes s = codectest::CompressBytes(dir, first, 6);
  Bytes t = codectest::CompressBytes(dir, second, 6);
  s.insert(s.end(), t.begin(), t.end());
  // The member decoder stops after the first trailer and reports success, whatever follows.
  Expanded e = Expand(dir, s, true);
  EXPECT_EQ(e.result, GzipStatus::kDone);
  EXPECT_TRUE(e.plain == first);
  // The whole stream is both members.
  e = Expand(dir, s);
  EXPECT_EQ(e.result, GzipStatus::kDone);
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_TRUE(e.plain == first);
}

TEST(GzipMemberAlone, StoredNameIsNotSkipped) {
  // Another writer's member with FNAME, given to the member decoder alone
  // from byte 10: the name is taken as DEFLATE data.
  TempDir dir;
  Bytes text = codectest::TextLike(20000, 6);
  gz_header h{};
  char name[] = "kelvane.txt";
  h.name = reinterpret_cast<Bytef*>(name);
  h.os = 3;
  // zlib keeps only the pointer to the name. That works because ZlibGzip finishes the whole stream
  // before it returns, while the array still exists.
  Bytes s = ZlibGzip(text, &h);
  // Byte 3 holds the flags and 0x08 says that a name follows. Without this check the test could
  // pass on a stream that has no name.
  ASSERT_EQ(s[3] & 0x08, 0x08);
  Bytes check;
  ASSERT_TRUE(ZlibGunzip(s, check));
  Expanded e = Expand(dir, s, true);
  // Which error comes out depends on how the name decodes: its first byte, 'k' or 0x6B, reads as
  // the start of a final block with fixed codes. So only the failure and its single line are
  // checked.
  EXPECT_NE(e.result, GzipStatus::kDone);
  ASSERT_EQ(e.lines.size(), 1u);
  // rfind with position 0 tests whether the line starts with the input name.
  EXPECT_EQ(e.lines[0].rfind(e.input + ": ", 0), 0u) << e.lines[0];
  // The whole stream's reader skips it.
  e = Expand(dir, s);
  EXPECT_EQ(e.result, GzipStatus::kDone);
  EXPECT_TRUE(e.plain == text);
}

TEST(GzipMemberAlone, OtherHeaderBytesDoNotMatter) {
  // The member decoder starts at byte 10 and never looks at the header.
  TempDir dir;
  Bytes text = codectest::TextLike(3000, 5);
  Bytes s = codectest::CompressBytes(dir, text, 6);
  const unsigned char other[10] = {0x00, 0x00, 0x09, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x02, 0x0B};
  std::memcpy(s.data(), other, 10);
  Bytes junk = codectest::RandomBytes(5000, 4);
  s.insert(s.end(), junk.begin(), junk.end());
  Expanded e = Expand(dir, s, true);
  EXPECT_EQ(e.result, GzipStatus::kDone);
  EXPECT_TRUE(e.lines.empty());
  EXPECT_TRUE(e.plain == text);
}

TEST(GzipExpandFails, NextCallIsNotAffected) {
  TempDir dir;
  Bytes big = codectest::RandomBytes(150000, 21);
  Bytes s = codectest::CompressBytes(dir, big, 6);
  Expanded cut = Expand(dir, Bytes(s.begin(), s.begin() + 50000));
  EXPECT_EQ(cut.result, GzipStatus::kEndOfInput);
  Bytes broken = s;
  // Flips a byte well inside the data. The outcome of this call is not checked; it is there to
  // leave the decoder's state as a failure would.
  broken[5000] ^= 0xFF;
  Expand(dir, broken);
  Bytes text = codectest::TextLike(70000, 22);
  Expanded sound = Expand(dir, codectest::CompressBytes(dir, text, 9));
  EXPECT_EQ(sound.result, GzipStatus::kDone);
  EXPECT_TRUE(sound.lines.empty());
  EXPECT_TRUE(sound.plain == text);
}

TEST(GzipExpandFails, ReadFailure) {
  // A descriptor open for writing only: the read fails, it does not end.
  TempDir dir;
  std::string wo = dir.File("writeonly.gz"), out = dir.File("out.bin");
  kv::FileHandle in(kv::FileCreate(wo.c_str()));
  kv::FileHandle dst(kv::FileCreate(out.c_str()));
  ASSERT_TRUE(in.IsOpen() && dst.IsOpen());
  SetGzipName(GzipState.InputName, wo.c_str());
  SetGzipName(GzipState.OutputName, out.c_str());
  ConsoleLines console;
  // Both entry points use the same handles, which works as no byte is ever read; each call is
  // reported, hence two equal lines below.
  for (bool whole : {false, true}) {
    TGzipResult r = whole ? GzipExpandStream(in.Get(), dst.Get()) : GzipExpand(in.Get(), dst.Get());
    EXPECT_EQ(r.status, GzipStatus::kReadError);
    EXPECT_NE(r.error, 0);
    GzipReport(r);
  }
  EXPECT_EQ(console.Lines(), (std::vector<std::string>{codectest::TextLine(texts::kCodecFileError, {wo}),
                                                       codectest::TextLine(texts::kCodecFileError, {wo})}));
}

TEST(GzipExpandFails, WriteFailure) {
  // The output is a descriptor open for reading only; once for a stream
  // that fills the output window several times, once for a short one.
  TempDir dir;
  for (size_t size : {size_t{200000}, size_t{10}}) {
    Bytes s = codectest::CompressBytes(dir, codectest::TextLike(size, 2), 6);
    std::string src = dir.File("in.gz"), ro = dir.File("readonly.bin");
    codectest::WriteBytes(src, s);
    // Creates the file, since opening it for reading needs it to exist.
    codectest::WriteBytes(ro, {});
    kv::FileHandle in(kv::FileOpenRead(src.c_str()));
    kv::FileHandle out(kv::FileOpenRead(ro.c_str()));
    ASSERT_TRUE(in.IsOpen() && out.IsOpen());
    // GzipExpand reads from the handle's present position, so the caller has to move past the ten
    // header bytes first.
    kv::FileSeek(in.Get(), 10);
    GzipState.OutputCount = 0;
    SetGzipName(GzipState.InputName, src.c_str());
    SetGzipName(GzipState.OutputName, ro.c_str());
    ConsoleLines console;
    TGzipResult r = GzipExpand(in.Get(), out.Get());
    EXPECT_EQ(r.status, GzipStatus::kWriteError);
    EXPECT_TRUE(console.Lines().empty());
    GzipReport(r);
    EXPECT_EQ(console.Lines(), std::vector<std::string>{codectest::TextLine(texts::kCodecFileError, {ro})});
    // The counter holds bytes written, not bytes decoded, so a first write that fails leaves it at
    // 0.
    EXPECT_EQ(GzipState.OutputCount, 0u);
  }
}

// ---------------------------------------------------------------------------
// The streaming check of verify reads streams as the expander does: the same
// status for every stream, whatever the chunks it is fed in.

TEST(GzipCheckAgrees, SameStatusAsTheExpanderInAnyChunks) {
  TempDir dir;
  Bytes one = SmallStream(), two = codectest::CompressBytes(dir, codectest::RandomBytes(70000, 3), 6);
  // The first stream is taken by value and extended, so `one` stays unchanged for the next entry.
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Sound streams stand beside faulty ones: joined members, zeros between or after them, a stray
  // byte, a second header cut short or with reserved flag bits, foreign text, and files with too
  // few bytes.
  std::vector<Bytes> streams = {one,
                                join(one, two),
                                join(join(one, Bytes(5000, 0)), two),
                                join(one, Bytes(70000, 0)),
                                join(one, codectest::ToBytes("x")),
                                join(join(one, Bytes(100, 0)), Hex({0x1F, 0x8B})),
                                join(one, Hex({0x1F, 0x8B, 0x08, 0xE0})),
                                codectest::TextLike(500, 1),
                                Bytes(),
                                Hex({0x1F}),
                                Bytes(one.begin(), one.begin() + 40),
                                Bytes(one.begin(), one.end() - 3)};
  Bytes crc = one;
  crc[crc.size() - 8] ^= 1;
  streams.push_back(crc);
  Bytes second = join(one, two);
  second[one.size()] ^= 1;  // the second member's ID1 damaged
  streams.push_back(second);
  for (size_t i = 0; i < streams.size(); ++i) {
    Expanded e = Expand(dir, streams[i]);
    // Chunks of 1 and 7 bytes split headers and trailers at every kind of place, while 1 << 20 is
    // longer than any of the streams and hands each over in one piece.
    for (unsigned chunk : {1u, 7u, 4096u, 1u << 20}) {
      TGzipCheck check;
      const Bytes& s = streams[i];
      // Feeding stops as soon as the check has made up its mind. An empty stream gets no Feed at
      // all, so Finish alone must tell that the input ended too soon.
      for (size_t at = 0; at < s.size() && check.Running(); at += chunk)
        check.Feed(s.data() + at, static_cast<unsigned>(std::min<size_t>(chunk, s.size() - at)));
      EXPECT_EQ(check.Finish(), e.result) << "stream " << i << " in chunks of " << chunk;
    }
  }
}

// ---------------------------------------------------------------------------
// The compressor's write failures.

TEST(GzipCompressFails, WriteFailure) {
  TempDir dir;
  // With no input the only bytes to write are the 20 at the very end; with 500000 the output
  // buffer overflows long before. Both ways to the write must report the failure.
  for (size_t size : {size_t{0}, size_t{500000}}) {
    std::string src = dir.File("plain.bin"), ro = dir.File("readonly.gz");
    codectest::WriteBytes(src, codectest::RandomBytes(size, 3));
    codectest::WriteBytes(ro, {});
    kv::FileHandle in(kv::FileOpenRead(src.c_str()));
    kv::FileHandle out(kv::FileOpenRead(ro.c_str()));
    ASSERT_TRUE(in.IsOpen() && out.IsOpen());
    GzipState.CompressionLevel = 6;
    SetGzipName(GzipState.OutputName, ro.c_str());
    ConsoleLines console;
    TGzipResult r = GzipCompress(in.Get(), out.Get());
    EXPECT_EQ(r.status, GzipStatus::kWriteError);
    EXPECT_TRUE(console.Lines().empty());
    GzipReport(r);
    EXPECT_EQ(console.Lines(), std::vector<std::string>{codectest::TextLine(texts::kCodecFileError, {ro})});
  }
}

// A file layer that takes no byte (and reports no error, as a full disk
// can): every call fails at once with a write error, never loops.
TEST(GzipFileLayer, WriteThatTakesNothingFailsEveryCall) {
  TempDir dir;
  Bytes text = codectest::TextLike(200000, 7);
  std::string src = dir.File("plain.bin"), gz = dir.File("packed.gz"), out = dir.File("out.bin");
  codectest::WriteBytes(src, text);
  codectest::WriteBytes(gz, codectest::CompressBytes(dir, text, 6));
  // The three calls are the compressor, the whole-stream expander and the member decoder.
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    kv::FileHandle in(kv::FileOpenRead(call == 0 ? src.c_str() : gz.c_str()));
    kv::FileHandle dst(kv::FileCreate(out.c_str()));
    ASSERT_TRUE(in.IsOpen() && dst.IsOpen());
    // The hook is asked about other files too, so it needs the descriptor to tell this output from
    // them.
    const int fd = dst.Get();
    int writes = 0;
    kv::SetFileFaultHook([fd, &writes](const kv::FileCall& fileCall) {
      if (fileCall.kind != kv::FileCallKind::kWrite || fileCall.fd != fd) return kv::kFileGoOn;
      // Nothing taken; a second try fails, so that a writer that would
      // loop ends and shows here.
      return ++writes == 1 ? 0 : -1;
    });
    GzipState.CompressionLevel = 6;
    GzipState.InputCount = GzipState.OutputCount = 0;
    SetGzipName(GzipState.OutputName, out.c_str());
    // In the last branch the comma makes the seek past the header happen before the decoder
    // starts.
    TGzipResult r = call == 0   ? GzipCompress(in.Get(), fd)
                    : call == 1 ? GzipExpandStream(in.Get(), fd)
                                : (kv::FileSeek(in.Get(), 10), GzipExpand(in.Get(), fd));
    // Taken out at once: the hook refers to the local counter, which must not be used after this
    // round, and later file calls have to work normally.
    kv::SetFileFaultHook(nullptr);
    EXPECT_EQ(r.status, GzipStatus::kWriteError);
    // No system call failed, so there is no error code to hand on; the status alone marks the
    // failure.
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(writes, 1) << "a write that took nothing was tried again";
    ConsoleLines console;
    GzipReport(r);
    EXPECT_EQ(console.Lines(), std::vector<std::string>{codectest::TextLine(texts::kCodecFileError, {out})});
  }
}

TEST(GzipBytes, LengthIsCountedModulo2To32) {
  // The counters are the codec's running byte counts: starting them 3 bytes
  // below 2^32 makes 8 bytes cross the boundary, as the last bytes of a file
  // of 2^32 + 5 bytes would, without pushing 4 GiB through deflate.
  TempDir dir;
  std::string src = dir.File("eight.bin"), gz = dir.File("eight.gz"), back = dir.File("eight.out");
  const Bytes plain = codectest::ToBytes("abcdefgh");
  codectest::WriteBytes(src, plain);
  ConsoleLines console;
  {
    kv::FileHandle in(kv::FileOpenRead(src.c_str()));
    kv::FileHandle out(kv::FileCreate(gz.c_str()));
    ASSERT_TRUE(in.IsOpen() && out.IsOpen());
    GzipState.CompressionLevel = 1;
    GzipState.TimeStamp = 0;
    // 0xFFFFFFFD is 2^32 - 3, and adding 8 gives 5 after the wrap.
    GzipState.InputCount = 0xFFFFFFFDu;
    EXPECT_EQ(GzipCompress(in.Get(), out.Get()).status, GzipStatus::kDone);
  }
  EXPECT_EQ(GzipState.InputCount, 5u);
  Bytes s = codectest::ReadBytes(gz);
  ASSERT_GT(s.size(), 18u);
  // ISIZE is the count modulo 2^32: 2^32 + 5 bytes give 5.
  EXPECT_EQ(Le32(s, s.size() - 4), 5u);
  // The expander compares its own count modulo 2^32 as well: a member of 8
  // bytes matches a trailer of 8 while its counter wraps to 5.
  s.resize(s.size() - 8);
  PutLe32(s, static_cast<uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))));
  PutLe32(s, 8);
  codectest::WriteBytes(gz, s);
  {
    kv::FileHandle in(kv::FileOpenRead(gz.c_str()));
    kv::FileHandle out(kv::FileCreate(back.c_str()));
    ASSERT_TRUE(in.IsOpen() && out.IsOpen());
    kv::FileSeek(in.Get(), 10);
    GzipState.InputCount = 0;
    // The counter ends at 5 although the trailer says 8. It can match only if the expander
    // measures from where its counter stood at the start of the member.
    GzipState.OutputCount = 0xFFFFFFFDu;
    EXPECT_EQ(GzipExpand(in.Get(), out.Get()).status, GzipStatus::kDone);
  }
  EXPECT_EQ(GzipState.OutputCount, 5u);
  EXPECT_EQ(codectest::ReadBytes(back), plain);
  EXPECT_TRUE(console.Lines().empty());
}

#ifndef _WIN32
TEST(GzipCompressFails, FullDevice) {
  TempDir dir;
  std::string src = dir.File("plain.bin");
  codectest::WriteBytes(src, codectest::RandomBytes(300000, 5));
  kv::FileHandle in(kv::FileOpenRead(src.c_str()));
  // On Linux this device opens for writing like a file and refuses every write as if the disk were
  // full.
  kv::FileHandle out(kv::FileCreate("/dev/full"));
  ASSERT_TRUE(in.IsOpen() && out.IsOpen());
  GzipState.CompressionLevel = 6;
  SetGzipName(GzipState.OutputName, "/dev/full");
  ConsoleLines console;
  TGzipResult r = GzipCompress(in.Get(), out.Get());
  EXPECT_EQ(r.status, GzipStatus::kWriteError);
  GzipReport(r);
  EXPECT_EQ(console.Lines(), std::vector<std::string>{codectest::TextLine(texts::kCodecFileError, {"/dev/full"})});
}

TEST(GzipCompressFails, DiskFillsUpPartWay) {
  // A file size limit plays a disk that fills up: the write that crosses it
  // is cut short, the next one fails. Only the soft limit is lowered, and
  // put back at once.
  TempDir dir;
  std::string src = dir.File("plain.bin"), dst = dir.File("full.gz");
  codectest::WriteBytes(src, codectest::RandomBytes(400000, 6));
  const rlim_t kLimit = 40000;  // not a multiple of the 16384-byte output buffer
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The soft limit cannot go above the hard one, so the hard limit must leave room for the value
  // used here.
  ASSERT_TRUE(saved.rlim_max == RLIM_INFINITY || saved.rlim_max > kLimit);
  // Crossing the limit sends this signal, which by default ends the process. Ignored, it lets the
  // write return an error that the codec can report.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  // A copy with only the soft value changed. An ordinary process could not raise a lowered hard
  // limit again.
  struct rlimit limited = saved;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  GzipStatus r;
  std::vector<std::string> lines;
  {
    ConsoleLines console;
    r = codectest::CompressPaths(src, dst, 6);
    GzipReport(TGzipResult{r, 0});
    lines = console.Lines();
  }
  // Limit and handler are restored before the first check, so a failure below cannot leave later
  // tests with a 40000-byte limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r, GzipStatus::kWriteError);
  EXPECT_EQ(lines, std::vector<std::string>{codectest::TextLine(texts::kCodecFileError, {dst})});
  // Two full buffers of 16384 make 32768 bytes, and the third write gets in only 7232 more. That
  // the file ends exactly at the limit shows the cut write really happened.
  EXPECT_EQ(codectest::ReadBytes(dst).size(), kLimit);
}
#endif

}  // namespace
