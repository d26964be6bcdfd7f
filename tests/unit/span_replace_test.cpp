// Replacing one defective floppy of a set on simulated floppies, and reading the mended set back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "span/recovery_span.h"
#include "tests/support/span_rig.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::Header;
using kvtest::kFloppy;
using kvtest::SpanRig;

namespace {

// The prompt for floppy n, given why it is asked for.
std::string DiskPrompt(const char* reason, int n) {
  return std::string(reason) + texts::kInsertDiskPrompt + std::to_string(n);
}

// The console line of a replacement: the dropped name, the steps it went through, then how it ended.
std::string ReplaceLine(const std::string& name, const std::string& steps, const char* end) {
  return name + " " + steps + end;
}

void ExpectErrorBox(const sim::BoxRecord& b, const char* text) {
  EXPECT_EQ(b.text, text);
  EXPECT_EQ(b.caption, texts::kReplaceErrorCaption);
  EXPECT_EQ(b.icon, unsigned(kv::kMbIconError));
  EXPECT_EQ(b.buttons, unsigned(kv::kMbOk));
}

TEST(Replace, SecondFloppyOfTheExampleIsByteIdentical) {
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  std::string lost = sim::ReadBytes(rig.shelf.PathOn(set.floppies[1], "lettre.txt.gz.2"));
  auto firstBefore = rig.shelf.Files(set.floppies[0]);
  std::string firstPiece = sim::ReadBytes(rig.shelf.PathOn(set.floppies[0], "lettre.txt.gz.1"));
  rig.memo.Clear();
  size_t boxes = rig.user.Boxes().size();
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = set.floppies[0];
  rig.Drop({set.gz}, true);

  std::vector<sim::BoxRecord> asked(rig.user.Boxes().begin() + static_cast<long>(boxes), rig.user.Boxes().end());
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].text, texts::kReplaceFirstQuestion);
  EXPECT_EQ(asked[0].caption, texts::kReplaceCaption);
  EXPECT_EQ(asked[0].icon, unsigned(kv::kMbIconQuestion));
  EXPECT_EQ(asked[0].buttons, unsigned(kv::kMbYesNoCancel));
  EXPECT_EQ(asked[1].text, texts::kReplaceInsertPrevious);
  EXPECT_EQ(asked[1].caption, texts::kReplaceInsertCaption);
  EXPECT_EQ(asked[1].icon, unsigned(kv::kMbIconInformation));
  EXPECT_EQ(asked[1].buttons, unsigned(kv::kMbOkCancel));
  EXPECT_EQ(asked[2].text, DiskPrompt(texts::kReplaceBlankFloppy, 2));

  int fresh = rig.user.Blanks().back();
  EXPECT_EQ(rig.shelf.Files(fresh), std::vector<std::string>{"lettre.txt.gz.2"});
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(fresh, "lettre.txt.gz.2")), lost);
  EXPECT_EQ(rig.AllText(), set.gz + " Ecriture .2 ok\n");
  // The preceding floppy was only read.
  EXPECT_EQ(rig.shelf.Files(set.floppies[0]), firstBefore);
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(set.floppies[0], "lettre.txt.gz.1")), firstPiece);
}

// The source's last change a day before the set was written (a file saved
// in the same two seconds as its set is compressed whole for a replacement).
void AgeSource(const std::string& path) {
  namespace fs = std::filesystem;
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24));
}

int64_t FileSize(const std::string& path) { return static_cast<int64_t>(sim::ReadBytes(path).size()); }

// A set of six floppies of 300000 bytes from a file last changed before it
// was written.
struct SixFloppies {
  SpanRig rig;
  std::string data = sim::MakeBytes(1500000, 91, false) + sim::MakeBytes(200000, 92, true);
  std::string path = rig.Source("plan.dwg", data);
  int64_t archiveLength = 0;
  SixFloppies() {
    AgeSource(path);
    rig.InsertBlank(300000);
    rig.user.blankCapacity = 300000;
    rig.Drop({path});
    archiveLength = FileSize(rig.work);
  }
  std::string Name(int floppy) const { return "plan.dwg.gz." + std::to_string(floppy + 1); }
  std::string Piece(int floppy) { return sim::ReadBytes(rig.shelf.PathOn(floppy, Name(floppy))); }
  // Floppy `lost` is lost and replaced on a blank of `capacity` bytes.
  void Replace(int lost, int64_t capacity) {
    ASSERT_EQ(std::remove(rig.shelf.PathOn(lost, Name(lost)).c_str()), 0);
    rig.memo.Clear();
    rig.user.replaceFirst = lost == 0 ? kv::kIdYes : kv::kIdNo;
    rig.user.precedingFloppy = lost - 1;
    rig.user.blankCapacity = capacity;
    rig.shelf.Eject();
    rig.Drop({path}, true);
  }
};

struct PrefixCase {
  const char* what;
  int lost;
  int64_t freshCapacity;
  bool whole;  // the whole archive was made again
};

class ReplaceCompressesWhatItNeeds : public ::testing::TestWithParam<PrefixCase> {};

// A floppy after the first is rebuilt from the start of the fresh archive
// only: as far as the preceding piece and the lost one reach. The first
// floppy's header holds the archive's length, the last piece reaches the
// end, and a larger replacement floppy takes more than the lost piece
// held: all of the archive is made then. The piece is the lost one, byte
// for byte, and the set reads back.
TEST_P(ReplaceCompressesWhatItNeeds, RebuildsTheSamePiece) {
  const PrefixCase& c = GetParam();
  SixFloppies set;
  ASSERT_EQ(set.rig.shelf.Count(), 6);
  std::string lost = set.Piece(c.lost);
  set.Replace(c.lost, c.freshCapacity);
  ASSERT_FALSE(set.rig.user.Blanks().empty());
  int fresh = set.rig.user.Blanks().back();
  std::string name = c.lost == 0 ? "plan.dwg.gz.1" : set.Name(c.lost);
  ASSERT_EQ(set.rig.shelf.Files(fresh), std::vector<std::string>{name});
  std::string rebuilt = sim::ReadBytes(set.rig.shelf.PathOn(fresh, name));
  if (c.freshCapacity == 300000)
    EXPECT_EQ(rebuilt, lost);
  else
    EXPECT_EQ(rebuilt.substr(0, lost.size()), lost);
  EXPECT_EQ(set.rig.AllText(), set.path + " Compression Ecriture ." + std::to_string(c.lost + 1) + " ok\n");
  if (c.whole) {
    EXPECT_EQ(FileSize(set.rig.work), set.archiveLength);
  } else {
    // Past the lost piece's end, well short of the archive's.
    EXPECT_GE(FileSize(set.rig.work), int64_t{300000 - 8} * (c.lost + 1));
    EXPECT_LT(FileSize(set.rig.work), set.archiveLength);
  }
  set.rig.memo.Clear();
  set.rig.shelf.Insert(c.lost == 0 ? fresh : 0);
  set.rig.ReadButton();
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(set.rig.dest, "plan.dwg")), set.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceCompressesWhatItNeeds,
                         ::testing::Values(PrefixCase{"second", 1, 300000, false},
                                           PrefixCase{"third", 2, 300000, false},
                                           PrefixCase{"first_is_made_whole", 0, 300000, true},
                                           PrefixCase{"last_reaches_the_end", 5, 300000, true},
                                           PrefixCase{"larger_floppy_is_made_whole", 1, 400000, true}),
                         [](const ::testing::TestParamInfo<PrefixCase>& i) { return std::string(i.param.what); });

struct ChangedCase {
  const char* what;
  std::function<void(std::string&)> change;  // what happened to the source after the set was written
  bool aged;                                 // its date still before the set's
  bool refused;
};

class ReplaceAfterTheSourceChanged : public ::testing::TestWithParam<ChangedCase> {};

// A source that changed since its set was written: a change in what the
// preceding piece holds is refused whatever the file's date; a file written
// since the set is compared whole, so a change further on is refused too. A
// file that only grew at its end, its date still before the set's, gives
// the lost piece as it was (its bytes come before the change).
TEST_P(ReplaceAfterTheSourceChanged, RefusesOrRebuildsTheSamePiece) {
  const ChangedCase& c = GetParam();
  SixFloppies set;
  std::string lost = set.Piece(1);
  std::string changed = set.data;
  c.change(changed);
  sim::WriteBytes(set.path, changed);
  if (c.aged) AgeSource(set.path);
  std::string preceding = set.Piece(0);
  size_t blanks = set.rig.user.Blanks().size();
  set.Replace(1, 300000);
  if (c.refused) {
    ASSERT_FALSE(set.rig.user.Boxes().empty());
    ExpectErrorBox(set.rig.user.Boxes().back(), texts::kReplaceOtherSeries);
    EXPECT_EQ(set.rig.user.Blanks().size(), blanks);
    EXPECT_EQ(set.rig.AllText(), ReplaceLine(set.path, texts::kSpanCompression, texts::kSpanCancelled) + "\n");
  } else {
    ASSERT_EQ(set.rig.user.Blanks().size(), blanks + 1);
    int fresh = set.rig.user.Blanks().back();
    EXPECT_EQ(sim::ReadBytes(set.rig.shelf.PathOn(fresh, set.Name(1))), lost);
    EXPECT_EQ(set.rig.AllText(), set.path + " Compression Ecriture .2 ok\n");
  }
  // The preceding floppy was only read.
  EXPECT_EQ(set.Piece(0), preceding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAfterTheSourceChanged,
    ::testing::Values(
        ChangedCase{"start_changed_old_date", [](std::string& d) { d[100] ^= 1; }, true, true},
        ChangedCase{"start_changed_new_date", [](std::string& d) { d[100] ^= 1; }, false, true},
        ChangedCase{"end_grew_new_date", [](std::string& d) { d += "encore une ligne\r\n"; }, false, true},
        ChangedCase{"middle_grew_new_date", [](std::string& d) { d.insert(1200000, "x"); }, false, true},
        ChangedCase{"end_grew_old_date", [](std::string& d) { d += "encore une ligne\r\n"; }, true, false}),
    [](const ::testing::TestParamInfo<ChangedCase>& i) { return std::string(i.param.what); });

struct LostCase {
  const char* what;
  int lost;               // 0-based floppy of the set
  int64_t freshCapacity;  // room on the replacement floppy
};

class ReplaceLost : public ::testing::TestWithParam<LostCase> {};

// A set of four floppies of a compressed file loses one; the replacement
// rebuilds it from the dropped source and the set reads back.
TEST_P(ReplaceLost, RebuildsThePieceAndTheSetReadsBack) {
  const LostCase& c = GetParam();
  SpanRig rig;
  std::string data = sim::MakeBytes(900000, 61, false) + sim::MakeBytes(200000, 62, true);
  std::string path = rig.Source("plan.dwg", data);
  rig.InsertBlank(300000);
  rig.user.blankCapacity = 300000;
  rig.Drop({path});
  ASSERT_EQ(rig.shelf.Count(), 4);
  std::string name = "plan.dwg.gz." + std::to_string(c.lost + 1);
  std::string lostBytes = sim::ReadBytes(rig.shelf.PathOn(c.lost, name));
  ASSERT_EQ(std::remove(rig.shelf.PathOn(c.lost, name).c_str()), 0);  // the floppy is lost

  rig.memo.Clear();
  rig.user.replaceFirst = c.lost == 0 ? kv::kIdYes : kv::kIdNo;
  rig.user.precedingFloppy = c.lost - 1;
  rig.user.blankCapacity = c.freshCapacity;
  rig.shelf.Eject();
  rig.Drop({path, rig.Source("ignored.txt", "x")}, true);
  int fresh = rig.user.Blanks().back();
  ASSERT_EQ(rig.shelf.Files(fresh), std::vector<std::string>{name});
  std::string rebuilt = sim::ReadBytes(rig.shelf.PathOn(fresh, name));
  if (c.freshCapacity == 300000) {
    EXPECT_EQ(rebuilt, lostBytes);
  } else {
    EXPECT_EQ(rebuilt.substr(0, lostBytes.size()), lostBytes);
  }
  EXPECT_EQ(rig.AllText(), path + " Compression Ecriture ." + std::to_string(c.lost + 1) + " ok\n");

  rig.memo.Clear();
  rig.shelf.Insert(c.lost == 0 ? fresh : 0);
  rig.ReadButton();
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "plan.dwg")), data);
  std::string line = FormatText(texts::kSpanReading, "a:\\plan.dwg.gz");
  for (int n = 1; n <= 4; ++n) line += FormatText(texts::kSpanPieceNumber, n);
  EXPECT_EQ(rig.AllText(), line + texts::kSpanDecompression + texts::kSpanOk);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceLost,
                         ::testing::Values(LostCase{"first", 0, 300000}, LostCase{"middle", 1, 300000},
                                           LostCase{"last", 3, 300000},
                                           LostCase{"middle_on_a_larger_floppy", 1, 400000}),
                         [](const ::testing::TestParamInfo<LostCase>& i) { return std::string(i.param.what); });

struct RefusedCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> preceding;  // files on the floppy inserted as preceding
  const char* box;
};

class ReplaceRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ReplaceRefused, ShowsTheErrorAndWritesNothing) {
  const RefusedCase& c = GetParam();
  SpanRig rig;
  std::string gz = rig.Source("lettre.txt.gz", sim::MakeBytes(5000, 71, false));
  int f = rig.shelf.AddBlank(kFloppy);
  for (const auto& file : c.preceding) sim::WriteBytes(rig.shelf.PathOn(f, file.first), file.second);
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = f;
  auto before = rig.Snapshot();
  rig.Drop({gz}, true);
  ASSERT_EQ(rig.user.Boxes().size(), 3u);
  ExpectErrorBox(rig.user.Boxes()[2], c.box);
  EXPECT_EQ(rig.Snapshot(), before);
  EXPECT_TRUE(rig.user.Blanks().empty());
  // The line the replacement opened is closed.
  EXPECT_EQ(rig.AllText(), ReplaceLine(gz, "", texts::kSpanCancelled) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceRefused,
    ::testing::Values(
        RefusedCase{"empty_floppy", {}, texts::kReasonFileNotFound},
        RefusedCase{"other_set", {{"autre.doc.gz.1", Header(5000, 0) + "abc"}}, texts::kReasonFileNotFound},
        RefusedCase{"no_number_after_gz", {{"lettre.txt.gz.bak", Header(5000, 0) + "abc"}}, texts::kReasonFileNotFound},
        RefusedCase{"piece_zero", {{"lettre.txt.gz.0", Header(5000, 0) + "abc"}}, texts::kReasonFileNotFound},
        RefusedCase{"whole_archive_only", {{"lettre.txt.gz", "whole"}}, texts::kReasonFileNotFound},
        RefusedCase{"last_piece",
                    {{"lettre.txt.gz.2", Header(5000, 3000) + sim::MakeBytes(5000, 71, false).substr(3000)}},
                    texts::kReplaceNoNextFloppy},
        // Pieces of the name whose bytes are not the file's: another set, or another version of the file.
        RefusedCase{"other_version",
                    {{"lettre.txt.gz.1", Header(5000, 0) + std::string(3000, 'z')}},
                    texts::kReplaceOtherSeries},
        RefusedCase{"other_length",
                    {{"lettre.txt.gz.1", Header(6000, 0) + sim::MakeBytes(5000, 71, false).substr(0, 3000)}},
                    texts::kReplaceOtherSeries},
        RefusedCase{"short_header", {{"lettre.txt.gz.1", "12345"}}, texts::kReplaceCannotReadPiece},
        RefusedCase{
            "negative_offset", {{"lettre.txt.gz.1", Header(5000, -4000) + "abc"}}, texts::kReplaceCannotReadPiece}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.what); });

TEST(Replace, CancelAtEachQuestionWritesNothing) {
  struct Case {
    int replaceFirst;
    int cancelAt;  // box number answered Cancel
    size_t boxes;
  } cases[] = {{kv::kIdCancel, 0, 1}, {kv::kIdNo, 2, 2}, {kv::kIdNo, 3, 3}, {kv::kIdYes, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancelAt);
    SpanRig rig;
    std::string path = rig.Source("lettre.txt", sim::MakeBytes(20000, 81, true));
    int f = rig.InsertBlank();
    rig.Drop({path});
    ASSERT_EQ(rig.shelf.Files(f), std::vector<std::string>{"lettre.txt.gz"});
    rig.memo.Clear();
    rig.user.replaceFirst = c.replaceFirst;
    rig.user.precedingFloppy = f;
    if (c.cancelAt) rig.user.At(c.cancelAt, kv::kIdCancel);
    auto before = rig.Snapshot();
    rig.Drop({path}, true);
    EXPECT_EQ(rig.user.Boxes().size(), c.boxes);
    EXPECT_EQ(rig.Snapshot(), before);
    EXPECT_EQ(rig.AllText(), ReplaceLine(path, texts::kSpanCompression, texts::kSpanCancelled) + "\n");
  }
}

TEST(Replace, FirstFloppyThatHoldsTheWholeArchiveIsWrittenWhole) {
  SpanRig rig;
  std::string path = rig.Source("lettre.txt", sim::MakeBytes(20000, 82, true));
  rig.user.replaceFirst = kv::kIdYes;
  rig.Drop({path}, true);
  ASSERT_EQ(rig.user.Blanks().size(), 1u);
  EXPECT_EQ(rig.shelf.Files(rig.user.Blanks()[0]), std::vector<std::string>{"lettre.txt.gz"});
  EXPECT_EQ(rig.user.Texts().back(), DiskPrompt(texts::kReplaceBlankFloppy, 1));
  EXPECT_EQ(rig.AllText(),
            ReplaceLine(path, std::string(texts::kSpanCompression) + texts::kSpanWriting, texts::kSpanOk));
}

TEST(Replace, CancelAtTheRetryPromptLeavesTheLineWithoutOk) {
  SpanRig rig;
  std::string path = rig.Source("lettre.txt", sim::MakeBytes(20000, 83, true));
  rig.user.replaceFirst = kv::kIdYes;
  rig.user.replacementFloppy = rig.shelf.AddBlank(1023);
  rig.user.At(3, kv::kIdCancel);
  rig.Drop({path}, true);
  EXPECT_EQ(rig.user.Texts().back(), DiskPrompt(texts::kReasonDiskTooSmall, 1));
  EXPECT_EQ(
      rig.AllText(),
      ReplaceLine(path, std::string(texts::kSpanCompression) + texts::kSpanWriting, texts::kSpanCancelled) + "\n");
  EXPECT_TRUE(rig.Snapshot().empty());
}

// A preceding piece that carries no byte puts the replacement at offset 0:
// piece 2 then holds the whole archive, and still has its header.
TEST(Replace, SuffixedPieceAlwaysHasItsHeader) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(5000, 84, false);
  std::string gz = rig.Source("lettre.txt.gz", bytes);
  int previous = rig.shelf.AddBlank(kFloppy);
  sim::WriteBytes(rig.shelf.PathOn(previous, "lettre.txt.gz.1"), Header(5000, 0));
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = previous;
  rig.Drop({gz}, true);
  ASSERT_EQ(rig.user.Blanks().size(), 1u);
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(rig.user.Blanks()[0], "lettre.txt.gz.2")), Header(5000, 0) + bytes);
}

TEST(Replace, FailuresBeforeAnyBox) {
  SpanRig rig;
  std::string missing = sim::JoinPath(rig.sources, "absent.txt");
  rig.user.replaceFirst = kv::kIdYes;
  rig.Drop({missing}, true);
  EXPECT_TRUE(rig.user.Boxes().empty());
  EXPECT_NE(rig.AllText().find("impossible d'ouvrir " + missing + " en lecture"), std::string::npos);

  // A dropped ".gz" that is not there is found missing only when it is opened.
  std::string missingGz = sim::JoinPath(rig.sources, "absent.gz");
  rig.Drop({missingGz}, true);
  ASSERT_EQ(rig.user.Boxes().size(), 2u);
  ExpectErrorBox(rig.user.Boxes()[1], texts::kReplaceCannotOpenTemp);
}

}  // namespace
