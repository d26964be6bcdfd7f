// Verifying sets on simulated floppies: intact sets, damaged floppies named, the original file, nothing written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/file.h"
#include "span/recovery_span.h"
#include "span/verify.h"
#include "tests/support/span_rig.h"
#include "tests/support/verify_rounds.h"
#include "texts/codec.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::SpanRig;

namespace {

// The per-floppy lines of a check: floppy number -> the rest of the line.
std::map<int, std::string> FloppyLines(const SpanRig& rig) {
  std::map<int, std::string> lines;
  for (const std::string& line : rig.Lines()) {
    int n = 0;
    if (std::sscanf(line.c_str(), "disquette %d : ", &n) == 1) lines[n] = line;
  }
  return lines;
}

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A console text as its line shows it, without its line end.
std::string Line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A text up to its first printf field.
std::string Before(const char* text) {
  std::string s = text;
  return s.substr(0, s.find('%'));
}

// The line of floppy n, named `name`, and what the check says of it.
std::string FloppyLine(int n, const char* name, const std::string& verdict) {
  return FormatText(texts::kVerifyPieceLine, n, name, verdict.c_str());
}

// The summary naming the floppies `numbers` ("2", "2 et la disquette 3") to replace.
std::string ReplaceLine(const std::string& numbers) {
  return Line(FormatText(texts::kVerifyReplaceFloppy, numbers.c_str(), texts::kVerifyReplaceHint));
}

// The start of that summary naming floppy n first.
std::string ReplaceStart(int n) {
  std::string line = ReplaceLine(std::to_string(n));
  return line.substr(0, line.find(" (") + 1);
}

// The summary of a stream fault on floppy n (or before), at byte `at`.
std::string StreamFaultLine(int n, const char* fault, long long at) {
  return Line(FormatText(texts::kVerifyStreamFault, n, fault, at, texts::kVerifyCheckWithOriginal));
}

// A set of `data` written as plan.dwg over floppies of `capacity` bytes.
struct Written {
  std::string source;
  std::vector<int> floppies;
};
Written WriteSet(SpanRig& rig, const std::string& data, int64_t capacity) {
  Written w;
  w.source = rig.Source("plan.dwg", data);
  w.floppies = {rig.InsertBlank(capacity)};
  rig.user.blankCapacity = capacity;
  size_t before = rig.user.Blanks().size();
  rig.Drop({w.source});
  for (size_t i = before; i < rig.user.Blanks().size(); ++i) w.floppies.push_back(rig.user.Blanks()[i]);
  return w;
}

// Runs the menu's check with the first floppy in the drive.
int Verify(SpanRig& rig, int firstFloppy, const char* original = nullptr) {
  rig.memo.Clear();
  rig.shelf.Insert(firstFloppy);
  return VerifyDriveA(original, rig.work.c_str());
}

void ExpectNothingWritten(SpanRig& rig, const std::map<std::string, std::string>& before, const std::string& work) {
  EXPECT_EQ(rig.Snapshot(), before);
  EXPECT_TRUE(std::filesystem::is_empty(rig.dest));
  EXPECT_EQ(sim::ReadBytes(rig.work), work);
  EXPECT_FALSE(sim::FileExists(VerifyScratchPath(rig.work.c_str())));
}

TEST(Verify, IntactExampleSetIsReportedIntactAndNothingIsWritten) {
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  auto before = rig.Snapshot();
  std::string work = sim::ReadBytes(rig.work);
  size_t boxes = rig.user.Boxes().size();
  EXPECT_EQ(Verify(rig, set.floppies[0]), kSetIntact);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{
                             FormatText(texts::kVerifyOpening, "a:\\lettre.txt.gz") + ".1 .2 .3 ",
                             FloppyLine(1, "a:\\lettre.txt.gz.1", texts::kVerdictGood),
                             FloppyLine(2, "a:\\lettre.txt.gz.2", texts::kVerdictGood),
                             FloppyLine(3, "a:\\lettre.txt.gz.3", texts::kVerdictGood),
                             Line(FormatText(texts::kVerifySetIntact, 3, "s", 3000000LL)),
                         }));
  std::vector<std::string> all = rig.user.Texts();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(boxes), all.end()),
            (std::vector<std::string>{
                std::string(texts::kReasonNextFile) + texts::kInsertDiskHoldingPrompt + "a:\\lettre.txt.gz.2",
                std::string(texts::kReasonNextFile) + texts::kInsertDiskHoldingPrompt + "a:\\lettre.txt.gz.3"}));
  ExpectNothingWritten(rig, before, work);
  // Against the original (the ".gz" that was written) as well.
  EXPECT_EQ(Verify(rig, set.floppies[0], set.gz.c_str()), kSetIntact);
  EXPECT_EQ(rig.Lines().back(), Line(FormatText(texts::kVerifySetIntact, 3, "s", 3000000LL)));
  ExpectNothingWritten(rig, before, work);
}

struct Damage {
  const char* what;
  bool compressible;  // text-like data decodes into dynamic blocks; noise into stored ones
  bool original;      // verified against the original file
  // What the damage does to the piece file (its content in, out).
  std::string (*harm)(const std::string& piece);
  // The one summary line the check must end with.
  std::string summary;
};

std::string CutShort(const std::string& p) { return p.substr(0, p.size() - 50000); }
std::string Overwrite4K(const std::string& p) {
  std::string s = p;
  for (size_t i = 0; i < 4096; ++i) s[s.size() / 2 + i] = static_cast<char>(i * 7);
  return s;
}
std::string FlipByte(const std::string& p) {
  std::string s = p;
  s[s.size() / 3] = static_cast<char>(s[s.size() / 3] ^ 0x10);
  return s;
}
std::string Remove(const std::string&) { return std::string(); }

// Damage inflate finds only at the trailer, on floppy 3: it lies there or before.
const std::string kCrcOnThree = StreamFaultLine(3, texts::kStreamCrcError, 500173);
const std::string kCrcOnThreeText = StreamFaultLine(3, texts::kStreamCrcError, 149950);

class VerifyDamage : public ::testing::TestWithParam<Damage> {};

const std::string kReplace2 = ReplaceLine("2");

// A three-floppy set whose second floppy is damaged: the summary is exactly
// the expected one, no other floppy is named, and none is called good unless
// it was shown good.
TEST_P(VerifyDamage, SaysExactlyWhatItHasShown) {
  const Damage& d = GetParam();
  SpanRig rig;
  int64_t capacity = d.compressible ? 60000 : 200000;
  std::string data = d.compressible ? sim::MakeBytes(1400000, 5, true) : sim::MakeBytes(500000, 5, false);
  Written w = WriteSet(rig, data, capacity);
  ASSERT_EQ(w.floppies.size(), 3u) << sim::FileSize(rig.work);
  std::string piece = rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2");
  std::string harmed = d.harm(sim::ReadBytes(piece));
  if (d.harm == Remove)
    std::remove(piece.c_str());
  else
    sim::WriteBytes(piece, harmed);
  auto before = rig.Snapshot();
  std::string work = sim::ReadBytes(rig.work);

  EXPECT_EQ(Verify(rig, w.floppies[0], d.original ? w.source.c_str() : nullptr), kSetDamaged);
  std::map<int, std::string> lines = FloppyLines(rig);
  EXPECT_EQ(rig.Lines().back(), d.summary) << d.what << "\n" << rig.AllText();
  ASSERT_TRUE(lines.count(2)) << d.what;
  for (int n : {1, 3}) {
    ASSERT_TRUE(lines.count(n)) << d.what;
    EXPECT_TRUE(Has(lines[n], std::string(" ") + (d.original ? texts::kVerdictGood : texts::kVerdictReadable)))
        << lines[n];
  }
  ExpectNothingWritten(rig, before, work);
}

INSTANTIATE_TEST_SUITE_P(SecondFloppy, VerifyDamage,
                         ::testing::Values(
                             // Without the original a short piece or a lost one leaves bytes on
                             // no floppy: the end of floppy 2, or the header of floppy 3.
                             Damage{"cut short", false, false, CutShort,
                                    Line(FormatText(texts::kVerifyGap, 349984LL, 399983LL, 2, 3,
                                                    texts::kVerifyCheckWithOriginal))},
                             Damage{"missing", false, false, Remove, kReplace2},
                             Damage{"4 KB overwritten", false, false, Overwrite4K, kCrcOnThree},
                             Damage{"4 KB overwritten, compressible", true, false, Overwrite4K, kCrcOnThreeText},
                             Damage{"flipped byte", false, false, FlipByte, kCrcOnThree},
                             Damage{"flipped byte, compressible", true, false, FlipByte, kCrcOnThreeText},
                             Damage{"cut short, original", false, true, CutShort, kReplace2},
                             Damage{"missing, original", false, true, Remove, kReplace2},
                             Damage{"4 KB overwritten, original", true, true, Overwrite4K, kReplace2},
                             Damage{"flipped byte, original", false, true, FlipByte, kReplace2},
                             Damage{"flipped byte, compressible, original", true, true, FlipByte, kReplace2}));

TEST(Verify, FlippedByteInStoredDataIsPlacedAtOrBeforeTheLastFloppyWithoutTheOriginal) {
  SpanRig rig;
  Written w = WriteSet(rig, sim::MakeBytes(500000, 9, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  std::string piece = rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2");
  sim::WriteBytes(piece, FlipByte(sim::ReadBytes(piece)));
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_EQ(rig.Lines().back(),
            StreamFaultLine(3, texts::kStreamCrcError, static_cast<long long>(sim::FileSize(rig.work))));
  for (auto& [n, line] : FloppyLines(rig)) EXPECT_TRUE(Has(line, texts::kVerdictReadable)) << line;
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  EXPECT_EQ(FloppyLines(rig)[2], FloppyLine(2, "a:\\plan.dwg.gz.2", texts::kVerdictDamaged) + " (" +
                                     FormatText(texts::kVerifyDiffersFrom, 199992LL + 200000 / 3 - 8) + ")");
}

// Floppy 2 of a three-floppy set lost, then made again from the original on a
// replacement floppy of `capacity` bytes.
void ReplaceSecondFloppy(SpanRig& rig, const Written& w, int64_t capacity) {
  std::remove(rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2").c_str());
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = w.floppies[0];
  rig.user.replacementFloppy = rig.shelf.AddBlank(capacity);
  rig.Drop({w.source}, true);
}

TEST(Verify, HoleLeftByATooSmallReplacementFloppyIsNamedWithTheOriginal) {
  SpanRig rig;
  Written w = WriteSet(rig, sim::MakeBytes(500000, 11, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  ReplaceSecondFloppy(rig, w, 150000);  // a replacement with less room
  ASSERT_TRUE(sim::FileExists(rig.shelf.PathOn(rig.user.replacementFloppy, "plan.dwg.gz.2")));
  // Without the original the hole is either the end of floppy 2 or the
  // start of floppy 3: neither is named.
  const long long from = 199992 + 149992, to = 2 * 199992 - 1;
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  std::map<int, std::string> lines = FloppyLines(rig);
  for (int n : {1, 2, 3}) EXPECT_TRUE(Has(lines[n], texts::kVerdictReadable)) << lines[n];
  EXPECT_EQ(rig.Lines().back(), Line(FormatText(texts::kVerifyGap, from, to, 2, 3, texts::kVerifyCheckWithOriginal)));
  // With it, floppy 3's bytes are shown right where its header puts them:
  // floppy 2 is short.
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  lines = FloppyLines(rig);
  EXPECT_EQ(lines[2], FloppyLine(2, "a:\\plan.dwg.gz.2", texts::kVerdictIncomplete) + " (" +
                          FormatText(texts::kVerifyMissingBytes, from, to) + ")");
  EXPECT_TRUE(Has(lines[1], std::string(" ") + texts::kVerdictGood));
  EXPECT_TRUE(Has(lines[3], std::string(" ") + texts::kVerdictGood));
  EXPECT_EQ(rig.Lines().back(), ReplaceLine("2"));
}

TEST(Verify, ReplacementThatOverlapsTheNextPieceIsIntact) {
  SpanRig rig;
  Written w = WriteSet(rig, sim::MakeBytes(500000, 12, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  ReplaceSecondFloppy(rig, w, 260000);
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetIntact);
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetIntact);
}

TEST(Verify, InconsistentTotalLengthIsNamed) {
  SpanRig rig;
  Written w = WriteSet(rig, sim::MakeBytes(500000, 13, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  std::string piece = rig.shelf.PathOn(w.floppies[2], "plan.dwg.gz.3");
  std::string bytes = sim::ReadBytes(piece);
  bytes[0] = static_cast<char>(bytes[0] + 1);
  sim::WriteBytes(piece, bytes);
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_TRUE(
      Has(FloppyLines(rig)[3], std::string(texts::kVerdictBadHeader) + " (" + Before(texts::kVerifyTotalMismatch)))
      << FloppyLines(rig)[3];
  EXPECT_TRUE(Has(rig.Lines().back(), ReplaceStart(3))) << rig.Lines().back();
}

TEST(Verify, ChangedOriginalIsSaid) {
  SpanRig rig;
  std::string data = sim::MakeBytes(500000, 14, false);
  Written w = WriteSet(rig, data, 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  data[10] = static_cast<char>(data[10] ^ 1);  // same length, other bytes
  sim::WriteBytes(w.source, data);
  // The floppies hold a sound set of another version: not what was asked
  // for, so not a success, and no floppy is called good or named.
  const std::string other =
      Line(FormatText(texts::kVerifyOtherVersion, 3, "s", static_cast<long long>(sim::FileSize(rig.work))));
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  std::vector<std::string> lines = rig.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], Line(texts::kVerifyOriginalChanged));
  EXPECT_EQ(lines.back(), other);
  for (auto& [n, line] : FloppyLines(rig)) EXPECT_TRUE(Has(line, texts::kVerdictOtherVersion)) << line;
  sim::WriteBytes(w.source, data + "plus long");
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  lines = rig.Lines();
  EXPECT_EQ(lines[lines.size() - 2], Line(texts::kVerifyOriginalChanged));
  EXPECT_EQ(lines.back(), other);
}

TEST(Verify, DamagedSetWhoseOriginalAlsoChanged) {
  // The original cannot name the damaged floppy: what the stream shows is
  // said, and no floppy is called good.
  SpanRig rig;
  std::string data = sim::MakeBytes(500000, 17, false);
  Written w = WriteSet(rig, data, 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  std::string piece = rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2");
  sim::WriteBytes(piece, FlipByte(sim::ReadBytes(piece)));
  data[10] = static_cast<char>(data[10] ^ 1);
  sim::WriteBytes(w.source, data);
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  std::vector<std::string> lines = rig.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], Line(texts::kVerifyOriginalChanged));
  EXPECT_EQ(lines.back(), StreamFaultLine(3, texts::kStreamCrcError, static_cast<long long>(sim::FileSize(rig.work))));
  for (auto& [n, line] : FloppyLines(rig)) EXPECT_TRUE(Has(line, texts::kVerdictReadable)) << line;
}

// A header that disagrees with the two others names its own floppy, even
// the first one.
TEST(Verify, HeaderThatDisagreesNamesItsOwnFloppy) {
  for (int damaged : {0, 1, 2}) {
    SCOPED_TRACE(damaged + 1);
    SpanRig rig;
    Written w = WriteSet(rig, sim::MakeBytes(500000, 18, false), 200000);
    ASSERT_EQ(w.floppies.size(), 3u);
    std::string name = "plan.dwg.gz." + std::to_string(damaged + 1);
    std::string piece = rig.shelf.PathOn(w.floppies[static_cast<size_t>(damaged)], name);
    std::string bytes = sim::ReadBytes(piece);
    bytes[2] = static_cast<char>(bytes[2] + 1);  // the total, 65536 bytes longer
    sim::WriteBytes(piece, bytes);
    EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
    std::map<int, std::string> lines = FloppyLines(rig);
    EXPECT_TRUE(
        Has(lines[damaged + 1], std::string(texts::kVerdictBadHeader) + " (" + Before(texts::kVerifyTotalMismatch)))
        << lines[damaged + 1];
    EXPECT_EQ(rig.Lines().back(), ReplaceLine(std::to_string(damaged + 1)));
    EXPECT_FALSE(lines.count(4)) << lines[4];
  }
}

// A slice that reaches one byte past the end of its archive is shown wrong
// by its own header.
TEST(Verify, SliceOneBytePastTheEndIsNamed) {
  SpanRig rig;
  Written w = WriteSet(rig, sim::MakeBytes(500000, 19, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  std::string piece = rig.shelf.PathOn(w.floppies[2], "plan.dwg.gz.3");
  sim::WriteBytes(piece, sim::ReadBytes(piece) + "x");
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_TRUE(
      Has(FloppyLines(rig)[3], std::string(texts::kVerdictBadHeader) + " (" + Before(texts::kVerifySliceOutside)))
      << FloppyLines(rig)[3];
  EXPECT_EQ(rig.Lines().back(), ReplaceLine("3"));
}

// A cut last piece: whether floppy 3 is short or a floppy 4 is lost cannot
// be told, so neither is named, and floppy 3 is not called good.
TEST(Verify, CutLastPieceNamesNoFloppyThatMayNotExist) {
  for (bool original : {false, true}) {
    SCOPED_TRACE(original);
    SpanRig rig;
    Written w = WriteSet(rig, sim::MakeBytes(500000, 20, false), 200000);
    ASSERT_EQ(w.floppies.size(), 3u);
    std::string piece = rig.shelf.PathOn(w.floppies[2], "plan.dwg.gz.3");
    std::string bytes = sim::ReadBytes(piece);
    int64_t total = sim::FileSize(rig.work);
    sim::WriteBytes(piece, bytes.substr(0, bytes.size() - 1000));
    EXPECT_EQ(Verify(rig, w.floppies[0], original ? w.source.c_str() : nullptr), kSetDamaged);
    std::map<int, std::string> lines = FloppyLines(rig);
    EXPECT_FALSE(lines.count(4)) << lines[4];
    EXPECT_EQ(lines[3], FloppyLine(3, "a:\\plan.dwg.gz.3", texts::kVerdictEndsEarly));
    EXPECT_EQ(rig.Lines().back(), Line(FormatText(texts::kVerifyIncomplete, static_cast<long long>(total - 1000),
                                                  static_cast<long long>(total - 1), 3, 4)));
  }
}

TEST(Verify, WholeArchiveOnOneFloppy) {
  SpanRig rig;
  Written w = WriteSet(rig, sim::MakeBytes(50000, 15, true), kvtest::kFloppy);
  ASSERT_EQ(w.floppies.size(), 1u);
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetIntact);
  EXPECT_EQ(rig.Lines()[1], FloppyLine(1, "a:\\plan.dwg.gz", texts::kVerdictGood));
  std::string path = rig.shelf.PathOn(w.floppies[0], "plan.dwg.gz");
  std::string bytes = sim::ReadBytes(path);
  sim::WriteBytes(path, bytes.substr(0, bytes.size() - 4));
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  EXPECT_TRUE(Has(rig.Lines().back(), ReplaceStart(1))) << rig.Lines().back();
}

// A ".gz" made elsewhere, read back by the expander: a stored name and a
// second member, whole on one floppy and as a series.
TEST(Verify, StoredNameAndSecondMemberAreReadAsTheExpanderReadsThem) {
  SpanRig rig;
  std::string first = sim::MakeBytes(300000, 31, false), second = sim::MakeBytes(200000, 32, true);
  std::string a = rig.Source("a.raw", first), b = rig.Source("b.raw", second);
  std::string ga = rig.tmp / "a.gz", gb = rig.tmp / "b.gz";
  ASSERT_TRUE(CompressFile("gzip", a.c_str(), ga.c_str(), nullptr));
  ASSERT_TRUE(CompressFile("gzip", b.c_str(), gb.c_str(), nullptr));
  std::string one = sim::ReadBytes(ga);
  one[3] = 0x08;  // FNAME
  one.insert(10, std::string("a.raw") + '\0');
  std::string stream = one + sim::ReadBytes(gb);
  std::string gz = rig.Source("deux.bin.gz", stream);
  int whole = rig.InsertBlank(kvtest::kFloppy);
  rig.Drop({gz});
  ASSERT_TRUE(sim::FileExists(rig.shelf.PathOn(whole, "deux.bin.gz")));
  EXPECT_EQ(Verify(rig, whole), kSetIntact) << rig.AllText();
  int series = rig.InsertBlank(200000);
  rig.user.blankCapacity = 200000;
  rig.Drop({gz});
  EXPECT_EQ(Verify(rig, series), kSetIntact) << rig.AllText();
  EXPECT_EQ(Verify(rig, series, gz.c_str()), kSetIntact) << rig.AllText();
  // The second member's CRC altered: damaged on an unknown floppy.
  std::string bad = stream;
  bad[bad.size() - 8] = static_cast<char>(bad[bad.size() - 8] ^ 1);
  std::string badGz = rig.Source("faux.bin.gz", bad);
  int badFloppy = rig.InsertBlank(200000);
  rig.Drop({badGz});
  EXPECT_EQ(Verify(rig, badFloppy), kSetDamaged);
  EXPECT_TRUE(Has(rig.Lines().back(), Before(texts::kVerifyStreamFault))) << rig.AllText();
  EXPECT_TRUE(Has(rig.Lines().back(), std::string(" (") + texts::kStreamCrcError + " ")) << rig.AllText();
}

// A ".gz" followed by zero padding, and one followed by other bytes, over
// three floppies: verify says intact exactly when reading restores the file.
TEST(Verify, AgreesWithReadOnWhatFollowsTheArchive) {
  struct Case {
    const char* what;
    std::string tail;
    bool sound;
  } cases[] = {{"zero padding", std::string(150000, '\0'), true},
               {"padding, then a byte", std::string(150000, '\0') + "x", false},
               {"other bytes", std::string(150000, 'x'), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanRig rig;
    std::string data = sim::MakeBytes(300000, 33, false);
    std::string raw = rig.Source("plein.raw", data), gz = rig.tmp / "plein.gz";
    ASSERT_TRUE(CompressFile("gzip", raw.c_str(), gz.c_str(), nullptr));
    std::string padded = rig.Source("plein.bin.gz", sim::ReadBytes(gz) + c.tail);
    int first = rig.InsertBlank(200000);
    rig.user.blankCapacity = 200000;
    rig.Drop({padded});
    ASSERT_EQ(rig.user.Blanks().size(), 2u) << rig.AllText();
    EXPECT_EQ(Verify(rig, first), c.sound ? kSetIntact : kSetDamaged) << rig.AllText();
    for (auto& [n, line] : FloppyLines(rig))
      EXPECT_TRUE(Has(line, c.sound ? std::string(" ") + texts::kVerdictGood : texts::kVerdictReadable)) << line;
    if (!c.sound) {
      // Found at the first byte that is neither padding nor a member, on the
      // floppy that holds it (slices of 200000 - 8 bytes).
      int64_t at = sim::FileSize(gz) + static_cast<int64_t>(c.tail.find_first_not_of('\0')) + 1;
      EXPECT_EQ(rig.Lines().back(), StreamFaultLine(static_cast<int>((at - 1) / 199992 + 1), texts::kCodecTrailingData,
                                                    static_cast<long long>(at)));
    }
    rig.memo.Clear();
    rig.shelf.Insert(first);
    rig.ReadButton();
    std::string restored = sim::JoinPath(rig.dest, "plein.bin");
    EXPECT_EQ(sim::FileExists(restored), c.sound) << rig.AllText();
    if (c.sound) {
      EXPECT_TRUE(sim::ReadBytes(restored) == data);
    }
  }
}

// A short property run (the long one is bench_verify): sets of two to many
// floppies, one floppy damaged in one of the twelve ways, verified with or
// without the original and read back.
TEST(VerifyProperty, NamesOnlyWhatItHasShownAndAgreesWithRead) {
  int damagedSets = 0;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    kvtest::VerifyRound r = kvtest::RunVerifyRound(seed);
    if (!r.readRestored) ++damagedSets;
    std::string wrong;
    for (const std::string& w : r.wrong) wrong += "\n  " + w;
    EXPECT_TRUE(r.wrong.empty()) << "seed " << seed << ": " << kvtest::DamageKindName(r.kind) << " on floppy "
                                 << r.damaged << " of " << r.floppies << (r.original ? ", with the original" : "")
                                 << wrong << "\n"
                                 << r.text;
  }
  EXPECT_GT(damagedSets, 15) << "the damage seldom harmed the set: the run shows little";
}

TEST(Verify, EmptyDriveSaysNothingWasFound) {
  SpanRig rig;
  rig.InsertBlank();
  EXPECT_EQ(VerifyDriveA(nullptr, rig.work.c_str()), kSetDamaged);
  ASSERT_EQ(rig.user.Boxes().size(), 1u);
  EXPECT_EQ(rig.user.Boxes()[0].text, texts::kNoFileFound);
  EXPECT_EQ(rig.user.Boxes()[0].caption, texts::kEndOfOperation);
}

TEST(Verify, UnreadablePieceIsNamed) {
  SpanRig rig;
  Written w = WriteSet(rig, sim::MakeBytes(500000, 16, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  // A folder in place of the piece: it opens, and every read of it fails.
  std::remove(rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2").c_str());
  rig.shelf.Block(w.floppies[1], "plan.dwg.gz.2");
  if (kv::FileHandle probe(kv::FileOpenRead(rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2").c_str())); !probe.IsOpen())
    GTEST_SKIP() << "a folder cannot be opened as a file here";
  // The user puts the floppy in although it holds no file of that name.
  int second = w.floppies[1];
  rig.user.At(static_cast<int>(rig.user.Boxes().size()) + 1, kv::kIdOk, [&rig, second] { rig.shelf.Insert(second); });
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_TRUE(Has(FloppyLines(rig)[2], texts::kReadWhyUnreadable)) << rig.AllText();
  EXPECT_TRUE(Has(rig.Lines().back(), ReplaceStart(2))) << rig.Lines().back();
}

}  // namespace
