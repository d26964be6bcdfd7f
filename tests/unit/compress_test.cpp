// The compression front-end: the method table, the console lines of each failure, external commands, the date stamp.
#include "compress/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codec_support.h"
#include "compress/gzip.h"
#include "platform/file.h"
#include "platform/filedate.h"

using namespace codec;
using namespace console;

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace {

using codectest::Bytes;
using codectest::ConsoleLines;
using codectest::TempDir;
using codectest::TextLine;
using Lines = std::vector<std::string>;

// Built once with nothing to fill in. TextLine takes the line end off, as the console does, so the
// tests can compare it whole with a console line.
const std::string kCannotStart = TextLine(texts::kCodecCannotCreateProcess);

// The second line of most failures: the cause comes first, then this line with the destination.
// The gzip expansion of a damaged stream leaves it out, since nothing went wrong with the
// destination.
std::string WriteError(const std::string& destination) { return TextLine(texts::kCodecWriteError, {destination}); }
// The red line that ends every failed expansion.
std::string NothingRestored(const std::string& destination) {
  // Printed last, after the cause and, where there is one, the write error. The compression routes
  // and the external expand command do not print it.
  return TextLine(texts::kCodecNothingRestored, {destination});
}

// Programs that exist on each platform, for the external-command routes.
#ifdef _WIN32
const char kSucceed[] = "cmd /c exit 0";
// Starts without trouble and then exits with 1, which separates a program that fails from one that
// cannot be started.
const char kFail[] = "cmd /c exit 1";
// The front-end appends the two quoted paths. /b copies the bytes without treating any of them as
// an end of text, and /y keeps the command from asking before it overwrites.
const char kCopy[] = "cmd /c copy /b /y";
#else
const char kSucceed[] = "true";
const char kFail[] = "false";
const char kCopy[] = "cp";
#endif
// Must name nothing the system can find, because the tests that use it expect the start itself to
// fail.
const char kMissingProgram[] = "kelvane-no-such-program";

// ---------------------------------------------------------------------------
// Method names.

struct MethodLevel {
  // Compared as a whole string, so a trailing blank or one more digit makes it a different method.
  const char* method;
  int level;
};

// Each name is tried twice: by GzipLevelOf alone, then through CompressFile, whose output must
// equal that of the codec run directly at the expected level.
class GzipMethods : public ::testing::TestWithParam<MethodLevel> {};

TEST_P(GzipMethods, LevelFromTheName) {
  const MethodLevel& m = GetParam();
  EXPECT_EQ(GzipLevelOf(m.method), m.level);
  TempDir dir;
  Bytes text = codectest::TextLike(200000, 4);
  std::string src = dir.File("plain.txt"), dst = dir.File("plain.gz");
  codectest::WriteBytes(src, text);
  // No case expects level 0, so the level found after the call must have been set by CompressFile
  // and cannot be left over from an earlier test.
  GzipState.CompressionLevel = 0;
  ConsoleLines console;
  ASSERT_TRUE(CompressFile(m.method, src.c_str(), dst.c_str(), nullptr));
  EXPECT_TRUE(console.Lines().empty());
  // GzipState is shared by all the callers of the codec. These three checks have to come before
  // CompressPaths below, which writes the same fields.
  EXPECT_EQ(GzipState.CompressionLevel, m.level);
  EXPECT_EQ(GzipState.TimeStamp, 0u);
  EXPECT_EQ(GzipState.InputCount, text.size());
  // The stream is the codec's at that level, byte for byte.
  std::string ref = dir.File("ref.gz");
  // The reference has the same source but another output name. Equal bytes therefore also show
  // that the destination's name does not get into the stream.
  ASSERT_EQ(codectest::CompressPaths(src, ref, m.level), GzipStatus::kDone);
  Bytes s = codectest::ReadBytes(dst);
  EXPECT_TRUE(s == codectest::ReadBytes(ref));
  // Stops the test before s[8] is read from a stream too short to have a whole header.
  ASSERT_GT(s.size(), 10u);
  // Byte 8 is the header's extra-flags byte: 4 marks the fastest method, 2 the strongest, and the
  // default level leaves 0.
  EXPECT_EQ(s[8], m.level == 1 ? 4 : m.level == 9 ? 2 : 0);
}

// Only the exact names "gzip -1" and "gzip -9" choose a level. Near misses such as "gzip -3",
// "gzip -1 " with its blank, "gzip -19" and "gzip-9" are still gzip methods, but fall back to 6.
INSTANTIATE_TEST_SUITE_P(Names, GzipMethods,
                         ::testing::Values(MethodLevel{"gzip", 6}, MethodLevel{"gzip -1", 1}, MethodLevel{"gzip -9", 9},
                                           MethodLevel{"gzip -6", 6}, MethodLevel{"gzip -3", 6},
                                           MethodLevel{"gzip -1 ", 6}, MethodLevel{"gzip -19", 6},
                                           MethodLevel{"gzipx", 6}, MethodLevel{"gzip-9", 6}));

TEST(Methods, CapitalGzipIsAnExternalCommand) {
  // "GZIP" is no gzip method: it becomes the program of a command line, and
  // no such program exists here.
  TempDir dir;
  std::string src = dir.File("plain.txt"), dst = dir.File("plain.gz");
  codectest::WriteBytes(src, codectest::ToBytes("hello"));
  // The names are matched by case, so the first two take the same path as a program that plainly
  // does not exist.
  for (const char* method : {"GZIP", "Gzip -9", kMissingProgram}) {
    ConsoleLines console;
    EXPECT_FALSE(CompressFile(method, src.c_str(), dst.c_str(), nullptr)) << method;
    // Two layers speak in turn: starting the process reports that it cannot, then CompressFile
    // closes with the destination.
    EXPECT_EQ(console.Lines(), (Lines{kCannotStart, WriteError(dst)})) << method;
    // The destination is left to the external program to create, so a command that never started
    // leaves no empty file behind.
    EXPECT_FALSE(kv::PathExists(dst.c_str()));
  }
}

TEST(Methods, ExternalCommandGetsBothQuotedPaths) {
  // The command line is METHOD "source" "destination": a copy program
  // receives the two paths whole, blanks included.
  TempDir dir;
  std::string src = dir.File("a source file.txt"), dst = dir.File("the copy.bin");
  Bytes data = codectest::RandomBytes(5000, 7);
  codectest::WriteBytes(src, data);
  ConsoleLines console;
  // If the paths were not quoted, "a source file.txt" would reach the copy program as three
  // arguments and the copy would fail.
  ASSERT_TRUE(CompressFile(kCopy, src.c_str(), dst.c_str(), nullptr));
  EXPECT_TRUE(console.Lines().empty());
  EXPECT_TRUE(codectest::ReadBytes(dst) == data);
}

TEST(Methods, ExternalCommandExitCodeDecides) {
  TempDir dir;
  std::string src = dir.File("in.txt"), dst = dir.File("out.bin");
  codectest::WriteBytes(src, codectest::ToBytes("x"));
  {
    ConsoleLines console;
    // This program writes no output at all, yet the call succeeds: the exit code alone decides,
    // and the destination is not looked for.
    EXPECT_TRUE(CompressFile(kSucceed, src.c_str(), dst.c_str(), nullptr));
    EXPECT_TRUE(console.Lines().empty());
  }
  {
    ConsoleLines console;
    EXPECT_FALSE(CompressFile(kFail, src.c_str(), dst.c_str(), nullptr));
    // The program did start, so the line about a process that cannot be created must be absent.
    EXPECT_EQ(console.Lines(), Lines{WriteError(dst)});
  }
}

TEST(Methods, RunProcess) {
  // One console serves all three calls and its lines add up. The two checks for an empty list make
  // the last comparison prove that the missing program printed exactly one line.
  ConsoleLines console;
  EXPECT_TRUE(RunProcess(kSucceed));
  EXPECT_TRUE(console.Lines().empty());
  EXPECT_FALSE(RunProcess(kFail));
  EXPECT_TRUE(console.Lines().empty()) << "a program that fails prints nothing of its own";
  // Here RunProcess returns the same false as for a failing program; only the printed line tells
  // the two apart.
  EXPECT_FALSE(RunProcess(kMissingProgram));
  EXPECT_EQ(console.Lines(), Lines{kCannotStart});
}

TEST(Methods, PathsThatCannotBeQuotedAreRefused) {
  // A double quote inside a path, or a backslash before the closing quote,
  // would hand the program other arguments than the two paths.
  TempDir dir;
  std::string src = dir.File("in.txt");
  codectest::WriteBytes(src, codectest::ToBytes("x"));
  // In quotes, the first path reads "...a" "b" and splits into two arguments. The second ends in
  // \" and so escapes its own closing quote.
  const std::string bad[] = {dir.File("a\" \"b"), dir.File("sub") + "\\"};
  for (const std::string& path : bad) {
    {
      ConsoleLines console;
      // kSucceed would return success whatever its arguments, so a false result means that the
      // command was refused before it was started.
      EXPECT_FALSE(CompressFile(kSucceed, src.c_str(), path.c_str(), nullptr));
      EXPECT_EQ(console.Lines(), (Lines{kCannotStart, WriteError(path)}));
    }
    {
      ConsoleLines console;
      // The same path is now the source. The write error still names the destination, which in
      // this call is src.
      EXPECT_FALSE(CompressFile(kSucceed, path.c_str(), src.c_str(), nullptr));
      EXPECT_EQ(console.Lines(), (Lines{kCannotStart, WriteError(src)}));
    }
    {
      ConsoleLines console;
      // The expand command line is built under the same quoting rule, and a refusal there prints
      // the same two lines.
      EXPECT_FALSE(DecompressFile("expand-like", path.c_str(), src.c_str(), nullptr));
      EXPECT_EQ(console.Lines(), (Lines{kCannotStart, WriteError(src)}));
    }
  }
}

TEST(Methods, CommandLineThatDoesNotFitIsRefused) {
  TempDir dir;
  std::string src = dir.File("in.txt"), dst = dir.File("out.bin");
  // The blanks alone add 1100 characters before either path is appended. The command would do no
  // harm if it ran, so the failure has to come from its length and not from the program.
  std::string method = std::string(kSucceed) + std::string(1100, ' ') + "x";
  ConsoleLines console;
  EXPECT_FALSE(CompressFile(method.c_str(), src.c_str(), dst.c_str(), nullptr));
  // A line that is too long is refused whole, with the same lines as a program that cannot start,
  // and is not cut short and run.
  EXPECT_EQ(console.Lines(), (Lines{kCannotStart, WriteError(dst)}));
}

TEST(Methods, OtherExpandMethodRunsExpand) {
  // Any method but "compress" and the gzip names runs: expand "src" "dst".
  // With a source that does not exist, the expand program fails and only the
  // closing line is printed (or it cannot start at all).
  TempDir dir;
  std::string src = dir.File("missing.z"), dst = dir.File("out.bin");
  ConsoleLines console;
  // Upper case keeps this from being a gzip name, as on the compression side, so the call goes to
  // the external expand program.
  EXPECT_FALSE(DecompressFile("GZIP", src.c_str(), dst.c_str(), nullptr));
  // Guards the call to back() below, which needs at least one line.
  ASSERT_FALSE(console.Lines().empty());
  EXPECT_EQ(console.Lines().back(), WriteError(dst));
  // One line if expand ran and failed, two if it could not be started. Which one happens depends
  // on the system, so only the last line is fixed.
  EXPECT_LE(console.Lines().size(), 2u);
}

TEST(Methods, LzRoute) {
  TempDir dir;
  std::string src = dir.File("plain.txt"), dst = dir.File("out.txt"), missing = dir.File("missing.tx_");
  Bytes data = codectest::TextLike(10000, 3);
  codectest::WriteBytes(src, data);
  {
    ConsoleLines console;
    // The LZ route reports a source it cannot open with a single line; the write error that the
    // gzip route would add does not follow.
    EXPECT_FALSE(DecompressFile("compress", missing.c_str(), dst.c_str(), nullptr));
    EXPECT_EQ(console.Lines(), Lines{TextLine(texts::kCodecCannotOpenForReading, {missing})});
  }
  ConsoleLines console;
  // The source is plain text and not LZ data. The result is kept in a variable because the two
  // platforms expect opposite answers from this one call.
  bool ok = DecompressFile("compress", src.c_str(), dst.c_str(), nullptr);
#ifdef _WIN32
  // The system's LZ library copies a file that is not compressed as it is.
  EXPECT_TRUE(ok);
  EXPECT_TRUE(console.Lines().empty());
  EXPECT_TRUE(codectest::ReadBytes(dst) == data);
#else
  // No LZ library here: the route fails at its first step, with its own line only.
  EXPECT_FALSE(ok);
  EXPECT_EQ(console.Lines(), Lines{TextLine(texts::kCodecCannotOpenForReading, {src})});
#endif
}

// ---------------------------------------------------------------------------
// The gzip routes: round trips and the lines of each failure.

TEST(GzipRoute, RoundTripReplacesTheDestination) {
  // Both output files exist beforehand and are longer than what replaces them, so a route that
  // overwrote without truncating would leave old bytes at the end and fail the comparisons.
  TempDir dir;
  Bytes data = codectest::TextLike(1500000, 8);
  std::string src = dir.File("doc.txt"), gz = dir.File("doc.gz"), back = dir.File("doc.out");
  codectest::WriteBytes(src, data);
  codectest::WriteBytes(gz, codectest::RandomBytes(3000000, 1));    // longer than the stream
  codectest::WriteBytes(back, codectest::RandomBytes(3000000, 2));  // longer than the result
  ConsoleLines console;
  ASSERT_TRUE(CompressFile("gzip", src.c_str(), gz.c_str(), nullptr));
  Bytes first = codectest::ReadBytes(gz);
  // A second run over its own output must give the same bytes, which rules out a time in the
  // header or any state carried over from the first run.
  ASSERT_TRUE(CompressFile("gzip", src.c_str(), gz.c_str(), nullptr));
  EXPECT_TRUE(codectest::ReadBytes(gz) == first) << "compressing twice gave other bytes";
  ASSERT_TRUE(DecompressFile("gzip", gz.c_str(), back.c_str(), nullptr));
  EXPECT_TRUE(codectest::ReadBytes(back) == data);
  EXPECT_TRUE(console.Lines().empty());
  // OutputCount holds the size of the expanded data after the last call, 1500000 here, and not a
  // total over several calls.
  EXPECT_EQ(GzipState.OutputCount, data.size());
}

TEST(GzipRoute, ExpandsAnotherWritersTenByteHeader) {
  TempDir dir;
  Bytes data = codectest::TextLike(80000, 9);
  z_stream z{};
  // A window setting of 31 is 15, the largest window, plus 16, which asks zlib for a gzip wrapper.
  // With no header set, zlib writes the plain ten-byte one.
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst case, so a single deflate call with Z_FINISH can end the stream
  // and return Z_STREAM_END.
  Bytes s(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
  z.next_in = data.data();
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = s.data();
  z.avail_out = static_cast<uInt>(s.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // The buffer was sized for the worst case. Without this cut, the unused zero bytes would follow
  // the stream in the file as padding.
  s.resize(z.total_out);
  deflateEnd(&z);
  std::string gz = dir.File("other.gz"), out = dir.File("other.txt");
  codectest::WriteBytes(gz, s);
  ConsoleLines console;
  // The level in the method name means nothing when expanding; it only has to be recognised as a
  // gzip name.
  ASSERT_TRUE(DecompressFile("gzip -9", gz.c_str(), out.c_str(), nullptr));
  EXPECT_TRUE(codectest::ReadBytes(out) == data);
}

// One failing call. prepare builds the files, sets both paths and returns the exact console lines,
// so that the expected text can contain paths known only at run time.
struct Failure {
  // Becomes part of the gtest name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Prepares the files in `dir`; returns the lines expected.
  std::function<Lines(const TempDir& dir, std::string& src, std::string& dst)> prepare;
  // Chooses the call under test: CompressFile when true, DecompressFile when false.
  bool compress;
};

class GzipRouteFails : public ::testing::TestWithParam<Failure> {};

// A stamp is given to every failing call: a failure sets no date and prints
// no date line.
const TDateStamp kStamp = {0,
                           (static_cast<uint32_t>((2019 - 1980) << 9 | 6 << 5 | 15) << 16) | (14 << 11 | 30 << 5 | 11)};

TEST_P(GzipRouteFails, LinesInOrder) {
  const Failure& f = GetParam();
  TempDir dir;
  std::string src, dst;
  // Runs before the console is bound, because some cases compress a file to build their input and
  // nothing from that step should count among the lines.
  Lines expected = f.prepare(dir, src, dst);
  ConsoleLines console;
  bool ok = f.compress ? CompressFile("gzip", src.c_str(), dst.c_str(), &kStamp)
                       : DecompressFile("gzip", src.c_str(), dst.c_str(), &kStamp);
  EXPECT_FALSE(ok);
  // Compares the whole list, so an extra line, a missing one or a changed order fails the test.
  EXPECT_EQ(console.Lines(), expected);
}

// Leaves plain.bin and packed.gz in the folder it is given. Tests that list the destination's
// folder must pass a separate one.
Bytes SoundStream(const TempDir& dir, const Bytes& data) { return codectest::CompressBytes(dir, data, 6); }

// The cases are gathered here, outside the macro: a case only this system has is added under its own #ifndef.
std::vector<Failure> RouteFailures() {
  // The lambdas capture nothing: everything they need comes through the folder and the two path
  // references, so the cases can be copied freely by gtest.
  std::vector<Failure> cases{
      Failure{"compress_missing_source",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // File only forms a path and creates nothing, so this source does not exist.
                src = d.File("missing.txt");
                dst = d.File("out.gz");
                return Lines{TextLine(texts::kCodecCannotOpenForReading, {src}), WriteError(dst)};
              },
              true},
      Failure{"compress_destination_in_missing_folder",
              [](const TempDir& d, std::string& src, std::string& dst) {
                src = d.File("in.txt");
                codectest::WriteBytes(src, codectest::ToBytes("data"));
                // The folder is never created, so the source is sound and opening the destination
                // is the step that fails.
                dst = d.File("nofolder") + "/out.gz";
                return Lines{TextLine(texts::kCodecCannotOpenForWriting, {dst}), WriteError(dst)};
              },
              true},
      Failure{"compress_unreadable_source",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // A folder in place of the file: the system either refuses
                // to open it or fails the first read; either way no
                // archive is called a success.
                src = d.File("folder");
                kv::MakeFolder(src.c_str());
                dst = d.File("out.gz");
#ifdef _WIN32
                return Lines{TextLine(texts::kCodecCannotOpenForReading, {src}), WriteError(dst)};
#else
                // Here opening a folder for reading succeeds and the first read fails. The lines
                // blame the source, so no write error about the destination follows.
                return Lines{TextLine(texts::kCodecFileError, {src}), TextLine(texts::kCodecSourceUnreadable, {src})};
#endif
              },
              true},
      Failure{"expand_missing_source",
              [](const TempDir& d, std::string& src, std::string& dst) {
                src = d.File("missing.gz");
                dst = d.File("out.txt");
                // Expansion adds a third line to the two that compression prints for the same
                // cause.
                return Lines{TextLine(texts::kCodecCannotOpenForReading, {src}), WriteError(dst), NothingRestored(dst)};
              },
              false},
      Failure{"expand_destination_in_missing_folder",
              [](const TempDir& d, std::string& src, std::string& dst) {
                src = d.File("in.gz");
                codectest::WriteBytes(src, SoundStream(d, codectest::ToBytes("data")));
                // The expected line is nested: its three fills are the destination, the temporary
                // name made by adding a suffix to it, and a reason that is itself a filled text
                // naming the folder.
                dst = d.File("nofolder") + "/out.txt";
                // The cause is named: the folder cannot take the temporary file.
                return Lines{TextLine(texts::kCodecCannotOpenTemporary,
                                      {dst, dst + ".kelvane-restauration",
                                       TextLine(texts::kCodecFolderMissing, {d.File("nofolder")})}),
                             WriteError(dst), NothingRestored(dst)};
              },
              false},
      Failure{"expand_crc_error",
              [](const TempDir& d, std::string& src, std::string& dst) {
                Bytes s = SoundStream(d, codectest::TextLike(50000, 1));
                // The last eight bytes are the CRC and then the length, four bytes each. Position
                // size - 6 is the third CRC byte, so the data and the length stay right and only
                // the CRC disagrees.
                s[s.size() - 6] ^= 0x21;
                src = d.File("bad.gz");
                codectest::WriteBytes(src, s);
                dst = d.File("out.txt");
                // The line starts with the source's path, since the stream is at fault, and no
                // write error is printed.
                return Lines{src + ": " + texts::kCodecCrcError, NothingRestored(dst)};
              },
              false},
      Failure{"expand_truncated",
              [](const TempDir& d, std::string& src, std::string& dst) {
                Bytes s = SoundStream(d, codectest::TextLike(50000, 1));
                // Half the length falls inside the compressed data, so the input runs out long
                // before the trailer.
                s.resize(s.size() / 2);
                src = d.File("cut.gz");
                codectest::WriteBytes(src, s);
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecUnexpectedEnd, NothingRestored(dst)};
              },
              false},
      Failure{"expand_reserved_flag",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // A flag that RFC 1952 reserves: the stream is refused.
                Bytes s = SoundStream(d, codectest::TextLike(5000, 2));
                // Byte 3 holds the header flags, and 0x20 is the lowest of its three reserved
                // bits. The rest of the stream is still sound, so the flag alone causes the
                // refusal.
                s[3] = 0x20;
                src = d.File("reserved.gz");
                codectest::WriteBytes(src, s);
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecReservedFlags, NothingRestored(dst)};
              },
              false},
      Failure{"expand_header_crc_error",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // FHCRC whose two bytes do not match the header.
                Bytes s = SoundStream(d, codectest::TextLike(5000, 2));
                Bytes h(s.begin(), s.begin() + 10);
                // Bit 1 announces a header CRC. It has to be set before the CRC is computed,
                // because the flag byte is among the bytes covered.
                h[3] = 0x02;
                uLong crc = crc32(0L, h.data(), 10);
                // The header CRC is the low 16 bits of the CRC-32, low byte first. Flipping one
                // bit here, with the high byte correct, makes the smallest possible mismatch.
                h.push_back(static_cast<unsigned char>((crc ^ 1) & 0xFF));
                h.push_back(static_cast<unsigned char>((crc >> 8) & 0xFF));
                // The compressed data and the trailer follow the two added bytes unchanged, so a
                // decoder that skipped the header CRC without checking it would succeed.
                h.insert(h.end(), s.begin() + 10, s.end());
                src = d.File("hcrc.gz");
                codectest::WriteBytes(src, h);
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecHeaderCrc, NothingRestored(dst)};
              },
              false},
      Failure{"expand_second_member_damaged",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // The first member is sound, the second one's CRC is not.
                Bytes first = SoundStream(d, codectest::TextLike(5000, 3));
                // Overwrites the files of the first call in the same folder, which does no harm
                // because each stream is returned in memory.
                Bytes second = SoundStream(d, codectest::TextLike(7000, 4));
                // Position size - 8 is the first CRC byte of the second member. By the time it is
                // checked, the whole first member has been decoded, and still none of it may be
                // restored.
                second[second.size() - 8] ^= 0x40;
                first.insert(first.end(), second.begin(), second.end());
                src = d.File("two.gz");
                codectest::WriteBytes(src, first);
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecCrcError, NothingRestored(dst)};
              },
              false},
      Failure{"expand_plain_text",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // Not a gzip file at all: said so, and no write error is claimed.
                src = d.File("notes.gz");
                // The generated text starts with a letter, which can never be the 0x1F that opens
                // a gzip stream.
                codectest::WriteBytes(src, codectest::TextLike(3000, 5));
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecNotGzip, NothingRestored(dst)};
              },
              false},
      Failure{"expand_other_format",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // A zip archive's first bytes, then noise.
                Bytes zip = {'P', 'K', 3, 4};
                Bytes noise = codectest::RandomBytes(4000, 6);
                zip.insert(zip.end(), noise.begin(), noise.end());
                src = d.File("archive.gz");
                codectest::WriteBytes(src, zip);
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecNotGzip, NothingRestored(dst)};
              },
              false},
      Failure{"expand_second_member_magic_damaged",
              [](const TempDir& d, std::string& src, std::string& dst) {
                // The second member lost one bit of its first byte: it is
                // no member, and the first member alone is not restored.
                Bytes first = SoundStream(d, codectest::TextLike(130000, 3));
                Bytes second = SoundStream(d, codectest::TextLike(200000, 4));
                // 0x1F becomes 0x1E. That is neither the start of a member nor a zero of padding,
                // so it counts as trailing data.
                second[0] ^= 0x01;
                first.insert(first.end(), second.begin(), second.end());
                src = d.File("two.gz");
                codectest::WriteBytes(src, first);
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecTrailingData, NothingRestored(dst)};
              },
              false},
      Failure{"expand_bytes_after_padding",
              [](const TempDir& d, std::string& src, std::string& dst) {
                Bytes s = SoundStream(d, codectest::TextLike(5000, 3));
                // Zeros after a member are accepted as padding, but the search goes on to the end
                // of the file: the single 'x' after 512 of them is enough to refuse the stream.
                s.insert(s.end(), 512, 0);
                s.push_back('x');
                src = d.File("padded.gz");
                codectest::WriteBytes(src, s);
                dst = d.File("out.txt");
                return Lines{src + ": " + texts::kCodecTrailingData, NothingRestored(dst)};
              },
              false}};
#ifndef _WIN32
  cases.push_back(Failure{"compress_to_full_device",
                          [](const TempDir& d, std::string& src, std::string& dst) {
                            src = d.File("in.bin");
                            codectest::WriteBytes(src, codectest::RandomBytes(100000, 3));
                            // This device opens for writing but fails each write as if the disk
                            // were full, so the error appears only once compression is under way.
                            dst = "/dev/full";
                            // The codec names the file that failed, then the route adds its
                            // compression error and its closing line. Compare the unreadable
                            // source above, where the failing file is the input.
                            return Lines{TextLine(texts::kCodecFileError, {dst}),
                                         TextLine(texts::kCodecCompressionError, {dst}), WriteError(dst)};
                          },
                          true});
#endif
  return cases;
}

// The last argument names each test after its case instead of its position, so inserting a case
// does not rename the others.
INSTANTIATE_TEST_SUITE_P(Routes, GzipRouteFails, ::testing::ValuesIn(RouteFailures()),
                         [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Every header RFC 1952 allows, and several members.

// A stream written by zlib's own gzip writer with the header fields given.
Bytes ZlibGzip(const Bytes& data, const char* name, const char* comment, const std::string& extra, bool hcrc) {
  z_stream z{};
  // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header h{};
  // zlib declares the field without const but only reads it when compressing. A null pointer
  // leaves the name out; an empty string writes a name made of just its ending zero.
  h.name = reinterpret_cast<Bytef*>(const_cast<char*>(name));
  h.comment = reinterpret_cast<Bytef*>(const_cast<char*>(comment));
  // The header keeps only a pointer to these bytes, so they must live until deflate has written
  // them.
  Bytes x(extra.begin(), extra.end());
  h.extra = extra.empty() ? nullptr : x.data();
  h.extra_len = static_cast<uInt>(x.size());
  h.hcrc = hcrc ? 1 : 0;
  h.os = 3;
  // Has to come after deflateInit2 and before the first deflate call. zlib keeps the address of h,
  // which therefore stays in scope until the stream is finished.
  EXPECT_EQ(deflateSetHeader(&z, &h), Z_OK);
  // The added room covers the header fields on top of the bound for the data, so that one call can
  // write everything.
  Bytes s(deflateBound(&z, static_cast<uLong>(data.size())) + 1024 + x.size());
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = s.data();
  z.avail_out = static_cast<uInt>(s.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  s.resize(z.total_out);
  deflateEnd(&z);
  return s;
}

TEST(GzipRoute, EveryHeaderTheStandardAllowsAndSeveralMembers) {
  const Bytes a = codectest::TextLike(90000, 11), b = codectest::RandomBytes(40000, 12);
  // What two members must give: the first one's data directly followed by the second's, with
  // nothing between.
  Bytes ab = a;
  ab.insert(ab.end(), b.begin(), b.end());
  // An extra field longer than the input buffer, so that it is read across refills.
  const std::string bigExtra(40000, 'x');
  struct Case {
    const char* what;
    Bytes stream;
    Bytes expanded;
  } cases[] = {
      {"name", ZlibGzip(a, "fichier.txt", nullptr, "", false), a},
      {"comment", ZlibGzip(a, nullptr, "un commentaire", "", false), a},
      {"extra", ZlibGzip(a, nullptr, nullptr, std::string("AB\x02\x00zz", 6), false), a},
      {"big_extra", ZlibGzip(a, nullptr, nullptr, bigExtra, false), a},
      {"header_crc", ZlibGzip(a, nullptr, nullptr, "", true), a},
      {"all_fields", ZlibGzip(a, "autre.doc", "note", "XY\x00\x00", true), a},
      {"empty_name", ZlibGzip(a, "", nullptr, "", false), a},
  };
  // Moved into a vector so that the streams joined from several members, built below, can be added
  // to the same list.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The two members carry different header fields, so the second header has to be parsed afresh
  // and not assumed to have the layout of the first.
  Bytes two = ZlibGzip(a, "un", nullptr, "", false), second = ZlibGzip(b, "deux", "c", "", true);
  two.insert(two.end(), second.begin(), second.end());
  all.push_back({"two_members", two, ab});
  Bytes padded = two;
  padded.insert(padded.end(), 300, 0);  // zero padding after the last member is accepted
  all.push_back({"members_then_padding", padded, ab});
  // Built as member, 4096 zeros, member, 100 zeros. A reader that took the first run of zeros for
  // the end would lose all of b.
  Bytes spaced = ZlibGzip(a, "un", nullptr, "", false);
  spaced.insert(spaced.end(), 4096, 0);  // members separated by padding are all read
  spaced.insert(spaced.end(), second.begin(), second.end());
  spaced.insert(spaced.end(), 100, 0);
  all.push_back({"padding_between_members", spaced, ab});
  // A member with no data is still valid, and two of them expand to a file of zero bytes.
  Bytes empty = ZlibGzip(Bytes(), nullptr, nullptr, "", false), onlyEmpty = empty;
  onlyEmpty.insert(onlyEmpty.end(), empty.begin(), empty.end());
  all.push_back({"empty_members_only", onlyEmpty, Bytes()});
  // An empty first member must not be taken for the end of the input: all of the output comes from
  // the second.
  Bytes empties = ZlibGzip(Bytes(), "vide", nullptr, "", false), tail = ZlibGzip(a, nullptr, nullptr, "", false);
  empties.insert(empties.end(), tail.begin(), tail.end());
  all.push_back({"empty_member_first", empties, a});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string gz = dir.File("in.gz"), out = dir.File("restored.bin");
    codectest::WriteBytes(gz, c.stream);
    ConsoleLines console;
    EXPECT_TRUE(DecompressFile("gzip", gz.c_str(), out.c_str(), nullptr));
    // gtest evaluates the streamed part only when the check fails, so the first line is not read
    // from an empty list.
    EXPECT_TRUE(console.Lines().empty()) << console.Lines()[0];
    EXPECT_TRUE(codectest::ReadBytes(out) == c.expanded);
    // The output keeps the name it was given, never the one stored in the stream.
    std::vector<std::string> names;
    // ReadBytes also returns nothing for a missing file. For the empty members, this listing is
    // what proves that the output was created; it also shows that no temporary file remains.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.gz", "restored.bin"}));
  }
}

TEST(GzipRoute, CompressingStillWritesTheTenByteHeader) {
  TempDir dir;
  std::string src = dir.File("abc.txt"), gz = dir.File("abc.gz");
  codectest::WriteBytes(src, codectest::ToBytes("abc"));
  ConsoleLines console;
  ASSERT_TRUE(CompressFile("gzip", src.c_str(), gz.c_str(), nullptr));
  // Ten header bytes with no flags, no time and system code 3; five bytes of compressed data; then
  // the CRC 0x352441C2 and the length 3, both low byte first. That makes 23 bytes in all.
  EXPECT_TRUE(codectest::ReadBytes(gz) == (Bytes{0x1F, 0x8B, 8,    0,    0,    0,    0,    0, 0, 3, 0x4B, 0x4C,
                                                 0x4A, 0x06, 0x00, 0xC2, 0x41, 0x24, 0x35, 3, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// A failed expansion never harms the file already under the destination's name.

std::vector<std::string> FolderNames(const TempDir& dir) {
  // Names without their folder, sorted because a directory is listed in no fixed order.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GzipRoute, FailedExpansionKeepsTheOldFileAndLeavesNothingBeside) {
  const Bytes old = codectest::ToBytes("la version d'hier, \340 garder\n");
  struct Case {
    const char* what;
    std::function<Bytes(const TempDir&)> stream;
  } cases[] = {
      {"crc_error",
       [](const TempDir& d) {
         Bytes s = SoundStream(d, codectest::TextLike(200000, 21));
         // Position size - 5 is the last byte of the CRC, so the fault shows only after all 200000
         // bytes have been decoded.
         s[s.size() - 5] ^= 1;
         return s;
       }},
      {"length_error",
       [](const TempDir& d) {
         Bytes s = SoundStream(d, codectest::TextLike(200000, 22));
         // The top byte of the length goes from 0 to 1, so the trailer claims 16777216 bytes more
         // than were decoded, while the CRC is right.
         s[s.size() - 1] ^= 1;
         return s;
       }},
      {"cut_in_the_middle",
       [](const TempDir& d) {
         // Random bytes hardly shrink, so half the stream still holds about half the data: plenty
         // has been expanded before the input ends.
         Bytes s = SoundStream(d, codectest::RandomBytes(200000, 23));
         s.resize(s.size() / 2);
         return s;
       }},
      {"not_gzip", [](const TempDir&) { return codectest::RandomBytes(5000, 24); }},
      {"empty_file", [](const TempDir&) { return Bytes(); }},
      {"trailing_junk",
       [](const TempDir& d) {
         Bytes s = SoundStream(d, codectest::TextLike(200000, 30));
         Bytes junk = codectest::RandomBytes(300, 31);
         s.insert(s.end(), junk.begin(), junk.end());
         return s;
       }},
      {"second_header_cut",
       [](const TempDir& d) {
         Bytes s = SoundStream(d, codectest::TextLike(200000, 32));
         // The first four bytes of a valid header and then the end of the file: it starts like a
         // member but stops before the ten bytes are complete.
         s.insert(s.end(), {0x1F, 0x8B, 0x08, 0x00});
         return s;
       }},
  };
  for (const Case& c : cases) {
    // Each fault is tried with and without an old file, since keeping one and not creating one are
    // separate promises.
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (existing ? " over an existing file" : " with no file there"));
      // The streams are built in scratch, so the listing of dir shows only what the expansion
      // itself left there.
      TempDir dir, scratch;
      std::string gz = dir.File("in.gz"), out = dir.File("lettre.txt");
      codectest::WriteBytes(gz, c.stream(scratch));
      if (existing) codectest::WriteBytes(out, old);
      ConsoleLines console;
      EXPECT_FALSE(DecompressFile("gzip", gz.c_str(), out.c_str(), nullptr));
      ASSERT_FALSE(console.Lines().empty());
      // The cause differs from case to case, so only the closing line is compared.
      EXPECT_EQ(console.Lines().back(), NothingRestored(out));
      if (existing)
        EXPECT_TRUE(codectest::ReadBytes(out) == old);
      else
        EXPECT_FALSE(kv::PathExists(out.c_str()));
      // Catches a temporary file left beside the destination, which the checks on the destination
      // itself would miss.
      EXPECT_EQ(FolderNames(dir),
                existing ? (std::vector<std::string>{"in.gz", "lettre.txt"}) : std::vector<std::string>{"in.gz"});
    }
  }
}

TEST(GzipRoute, SoundExpansionReplacesTheOldFileAndLeavesNothingBeside) {
  TempDir dir, scratch;
  Bytes data = codectest::TextLike(300000, 25);
  std::string gz = dir.File("in.gz"), out = dir.File("lettre.txt");
  codectest::WriteBytes(gz, SoundStream(scratch, data));
  codectest::WriteBytes(out, codectest::RandomBytes(900000, 26));  // longer than the result
  // What a killed expansion left under the one temporary name of the
  // destination is removed; a file of any other name is someone else's.
  codectest::WriteBytes(out + ".kelvane-restauration", codectest::RandomBytes(70000, 27));
  // Also begins with the destination's name, so a cleanup that removed everything with that prefix
  // would delete it.
  codectest::WriteBytes(out + ".~kv0", codectest::ToBytes("someone else's"));
  ConsoleLines console;
  ASSERT_TRUE(DecompressFile("gzip", gz.c_str(), out.c_str(), nullptr));
  EXPECT_TRUE(codectest::ReadBytes(out) == data);
  EXPECT_TRUE(codectest::ReadBytes(out + ".~kv0") == codectest::ToBytes("someone else's"));
  // The leftover under the temporary name is gone, although this run had to use that very name
  // itself.
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"in.gz", "lettre.txt", "lettre.txt.~kv0"}));
}

TEST(GzipRoute, DestinationNearThePathLimitIsRestored) {
  // A destination of 255 characters, the longest the floppy flows form:
  // the file written before it is put in place still has a path the
  // system can open.
  TempDir dir, scratch;
  Bytes data = codectest::TextLike(20000, 29);
  // Kept in the other folder, so the long path is needed for the destination only.
  std::string gz = scratch.File("in.gz");
  codectest::WriteBytes(gz, SoundStream(scratch, data));
  std::string folder = dir.File("d");
  // Ensures that the unsigned subtraction below cannot wrap: a folder path under 243 characters
  // leaves at least two to add.
  ASSERT_LT(folder.size() + 12, 255u);
  // The separator and "lettre.txt" take 11 characters, so the folder is padded to 244 and the
  // whole path comes to 255.
  folder += std::string(255 - 11 - folder.size(), 'd');
  ASSERT_TRUE(kv::MakeFolder(folder.c_str()));
  // Uses the separator already found in the folder's path, one character on either platform.
  std::string out = folder + (folder.find('\\') != std::string::npos ? "\\" : "/") + "lettre.txt";
  ASSERT_EQ(out.size(), 255u);
  ConsoleLines console;
  // The usual suffix of 21 characters would make the temporary path 276 long, past the limit that
  // this destination just meets.
  ASSERT_TRUE(DecompressFile("gzip", gz.c_str(), out.c_str(), nullptr)) << console.Lines()[0];
  EXPECT_TRUE(codectest::ReadBytes(out) == data);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"lettre.txt"});
}

TEST(GzipRoute, DestinationThatIsAFolderIsNotReplaced) {
  TempDir dir, scratch;
  std::string gz = dir.File("in.gz"), out = dir.File("dossier");
  codectest::WriteBytes(gz, SoundStream(scratch, codectest::TextLike(1000, 27)));
  // The folder is empty, so it would be easy to remove; the expansion must still refuse to put a
  // file in its place.
  kv::MakeFolder(out.c_str());
  ConsoleLines console;
  EXPECT_FALSE(DecompressFile("gzip", gz.c_str(), out.c_str(), nullptr));
  // The stream is sound. The cause is reported as a destination that cannot be opened, not as a
  // temporary file that cannot be created.
  EXPECT_EQ(console.Lines(),
            (Lines{TextLine(texts::kCodecCannotOpenForWriting, {out}), WriteError(out), NothingRestored(out)}));
  EXPECT_TRUE(kv::IsDirectory(out.c_str()));
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"dossier", "in.gz"}));
}

#ifndef _WIN32
TEST(GzipRoute, DestinationDiskFillingUpKeepsTheOldFile) {
  // A file size limit plays a destination disk that fills up part way
  // through the expansion; only the soft limit is lowered, and put back.
  TempDir dir, scratch;
  const Bytes old = codectest::ToBytes("hier");
  Bytes data = codectest::RandomBytes(400000, 28);
  std::string gz = dir.File("in.gz"), out = dir.File("lettre.txt");
  // The stream and the old file are written before the limit is lowered, so the limit acts on the
  // expansion alone.
  codectest::WriteBytes(gz, SoundStream(scratch, data));
  codectest::WriteBytes(out, old);
  const rlim_t kLimit = 300000;  // the stream fits, the result does not
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises this signal, which ends the process by default. When it is
  // ignored, the write fails with an error instead, as on a full disk.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool ok;
  // The results are copied out and checked only after the limit is restored, so that anything
  // gtest writes for a failed check is not held to it.
  Lines lines;
  {
    ConsoleLines console;
    ok = DecompressFile("gzip", gz.c_str(), out.c_str(), nullptr);
    lines = console.Lines();
  }
  // A process may raise its soft limit again up to the hard one, which was left alone, so this
  // needs no special rights.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  // The lines name the destination the caller gave, although the write that failed was to the
  // temporary file.
  EXPECT_EQ(lines, (Lines{TextLine(texts::kCodecFileError, {out}), TextLine(texts::kCodecCompressionError, {out}),
                          WriteError(out), NothingRestored(out)}));
  EXPECT_TRUE(codectest::ReadBytes(out) == old);
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"in.gz", "lettre.txt"}));
}
#endif

// ---------------------------------------------------------------------------
// The date stamp.

TEST(DateStamp, BothRoutesDateTheirOutput) {
  TempDir dir;
  std::string src = dir.File("in.txt"), gz = dir.File("in.gz"), back = dir.File("back.txt");
  codectest::WriteBytes(src, codectest::TextLike(40000, 5));
  ConsoleLines console;
  // kStamp packs the date into the high 16 bits and the time into the low 16. Seconds are counted
  // in twos, so its 11 stands for 22 seconds.
  ASSERT_TRUE(CompressFile("gzip", src.c_str(), gz.c_str(), &kStamp));
  uint32_t dos = 0;
  ASSERT_TRUE(kv::GetFileDosDateTime(gz.c_str(), dos));
  EXPECT_EQ(dos, kStamp.DosDateTime);
  // 31 December 2001 at 23:59:58, near the top of each time field. It differs from kStamp, so the
  // restored file cannot have taken its date from the archive.
  TDateStamp other = {0, (static_cast<uint32_t>((2001 - 1980) << 9 | 12 << 5 | 31) << 16) | (23 << 11 | 59 << 5 | 29)};
  ASSERT_TRUE(DecompressFile("gzip", gz.c_str(), back.c_str(), &other));
  ASSERT_TRUE(kv::GetFileDosDateTime(back.c_str(), dos));
  EXPECT_EQ(dos, other.DosDateTime);
  // Setting the date must leave the contents as they were.
  EXPECT_TRUE(codectest::ReadBytes(back) == codectest::ReadBytes(src));
  EXPECT_TRUE(console.Lines().empty());
}

TEST(DateStamp, ExternalCommandOutputIsDated) {
  TempDir dir;
  std::string src = dir.File("in.txt"), dst = dir.File("copy.txt");
  codectest::WriteBytes(src, codectest::ToBytes("dated"));
  ConsoleLines console;
  // The copy program gives its output a date of its own, so the stamp has to be applied after the
  // program has ended.
  ASSERT_TRUE(CompressFile(kCopy, src.c_str(), dst.c_str(), &kStamp));
  uint32_t dos = 0;
  ASSERT_TRUE(kv::GetFileDosDateTime(dst.c_str(), dos));
  EXPECT_EQ(dos, kStamp.DosDateTime);
  EXPECT_TRUE(console.Lines().empty());
}

TEST(DateStamp, SetFileDateFailures) {
  TempDir dir;
  std::string missing = dir.File("missing.txt");
  ConsoleLines console;
  // Called directly, without a route around it, so the line checked below is the function's own
  // and no write error follows it.
  EXPECT_FALSE(SetFileDate(missing.c_str(), &kStamp));
  EXPECT_EQ(console.Lines(), Lines{TextLine(texts::kCodecCannotOpenFile, {missing})});
}

}  // namespace
