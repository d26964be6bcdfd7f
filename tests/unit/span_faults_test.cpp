// The faults that floppies and their users really have, on the write side: a source that changes while it is
// written, a re-used floppy, a small replacement floppy, names too long for later pieces, prompts that must
// reach the user whole, names in capitals, two dropped files of one name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "console/progress.h"
#include "platform/file.h"
#include "platform/filefault.h"
#include "span/dispatch.h"
#include "span/names.h"
#include "span/piece.h"
#include "span/prepare.h"
#include "span/prompts.h"
#include "span/verify.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"
#include "texts/read.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::DiskPrompt;
using kvtest::Header;
using kvtest::kFloppy;
using kvtest::SpanRig;

namespace {

int32_t Le32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// Every suffixed piece on the shelf: its total length.
std::vector<int32_t> TotalsOnShelf(const SpanRig& rig) {
  std::vector<int32_t> totals;
  for (int f = 0; f < rig.shelf.Count(); ++f)
    for (const std::string& name : rig.shelf.Files(f)) {
      std::string piece = sim::ReadBytes(rig.shelf.PathOn(f, name));
      if (name.find(".gz.") != std::string::npos && piece.size() >= 8) totals.push_back(Le32At(piece, 0));
    }
  return totals;
}

void Append(const std::string& path, const std::string& bytes) { sim::WriteBytes(path, sim::ReadBytes(path) + bytes); }

void Truncate(const std::string& path, size_t length) { sim::WriteBytes(path, sim::ReadBytes(path).substr(0, length)); }

// ---- The source changes while it is written

struct ChangeCase {
  const char* what;
  int atBox;             // the prompt during which the file changes
  int64_t secondFloppy;  // capacity of the floppy put in at that prompt
  int change;            // > 0: bytes added; < 0: the length it is cut to, negated
  bool workArchive;      // the file changed is the work archive of a compressed file
};

class SourceChanges : public ::testing::TestWithParam<ChangeCase> {};

// The writer stops at once with a red line naming the file, never prints
// "ok" for it, asks for no further floppy, and leaves every piece of the set
// with the same total length. The next file of the drop is not written.
TEST_P(SourceChanges, StopsAtOnceWithARedLineAndNeverOk) {
  const ChangeCase& c = GetParam();
  SpanRig rig;
  std::string path;
  std::string changed;
  int64_t total;
  if (c.workArchive) {
    path = rig.Source("plan.dwg", sim::MakeBytes(30000, 5, false));
    changed = rig.work;
  } else {
    path = rig.Source("plan.gz", sim::MakeBytes(30000, 5, false));
    changed = path;
  }
  std::string next = rig.Source("suite.gz", std::string(100, 's'));
  rig.InsertBlank(12000);
  rig.user.blankCapacity = 12000;
  rig.user.At(c.atBox, kv::kIdOk, [&] {
    rig.InsertBlank(c.secondFloppy);
    if (c.change > 0)
      Append(changed, std::string(static_cast<size_t>(c.change), 'g'));
    else
      Truncate(changed, static_cast<size_t>(-c.change));
  });
  rig.Drop({path, next});
  total = c.workArchive ? -1 : 30000;
  std::string text = rig.AllText();
  EXPECT_NE(text.find(console::FormatText(texts::kSourceChangedWhileWriting, changed.c_str())), std::string::npos)
      << text;
  EXPECT_EQ(text.find(kvtest::Ok()), std::string::npos) << text;
  EXPECT_EQ(static_cast<int>(rig.user.Boxes().size()), c.atBox);
  EXPECT_EQ(rig.shelf.Holding("suite.gz"), -1);
  std::vector<int32_t> totals = TotalsOnShelf(rig);
  ASSERT_FALSE(totals.empty());
  for (int32_t t : totals) EXPECT_EQ(t, total < 0 ? totals[0] : total);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceChanges,
                         ::testing::Values(ChangeCase{"grown_at_next_floppy", 1, 12000, 5000, false},
                                           // Cut below what was written: empty pieces, one floppy after another.
                                           ChangeCase{"cut_below_the_offset_at_next_floppy", 1, 12000, -5000, false},
                                           ChangeCase{"cut_at_next_floppy", 1, 12000, -20000, false},
                                           ChangeCase{"work_archive_grown_at_next_floppy", 1, 12000, 700, true}),
                         [](const ::testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.what); });

// During the retry prompt of a floppy that is too small: box 1 puts in a
// 500-byte floppy, box 2 (the retry prompt) a real one.
TEST(SourceChanges, GrownWhileTheUserRetriesAFloppy) {
  SpanRig rig;
  std::string path = rig.Source("plan.gz", sim::MakeBytes(30000, 6, false));
  rig.InsertBlank(12000);
  rig.user.nextBlanks = {500};
  rig.user.blankCapacity = 12000;
  rig.user.At(2, kv::kIdOk, [&] {
    rig.InsertBlank(12000);
    Append(path, "more");
  });
  rig.Drop({path});
  EXPECT_EQ(rig.user.Texts(), (std::vector<std::string>{DiskPrompt(texts::kReasonNextDisk, 2),
                                                        DiskPrompt(texts::kReasonDiskTooSmall, 2)}));
  EXPECT_EQ(rig.AllText(), path + " " + texts::kSpanWriting + kvtest::Pieces(1, 1) +
                               console::FormatText(texts::kSourceChangedWhileWriting, path.c_str()));
  for (int32_t t : TotalsOnShelf(rig)) EXPECT_EQ(t, 30000);
}

// The file grows while a piece is being copied (no prompt in between): the
// piece's copy is no part of any set, and the writer stops there.
class GrowDuringCopy : public TProgressView {
 public:
  explicit GrowDuringCopy(std::string path) : path_(std::move(path)) {}
  void ShowProgress(const char* step, int64_t done, int64_t /*total*/) override {
    if (grown_ || done == 0 || std::string(step).rfind("Disquette 1 : ", 0) != 0) return;
    grown_ = true;
    Append(path_, "encore");
  }
  void ClearProgress() override {}
  bool grown_ = false;

 private:
  std::string path_;
};

TEST(SourceChanges, GrownWhileAPieceIsCopied) {
  SpanRig rig;
  std::string path = rig.Source("plan.gz", sim::MakeBytes(300000, 7, false));
  rig.InsertBlank(200000);
  rig.user.blankCapacity = 200000;
  GrowDuringCopy view(path);
  ProgressOut.Bind(&view);
  rig.Drop({path});
  ProgressOut.Bind(nullptr);
  ASSERT_TRUE(view.grown_);
  EXPECT_TRUE(rig.user.Boxes().empty()) << "a floppy was asked for after the file changed";
  EXPECT_EQ(rig.AllText(), path + " " + texts::kSpanWriting + kvtest::Pieces(1, 1) +
                               console::FormatText(texts::kSourceChangedWhileWriting, path.c_str()));
  for (int32_t t : TotalsOnShelf(rig)) EXPECT_EQ(t, 300000);
}

// A floppy whose file layer takes no byte: the copy of a piece fails, it
// does not loop.
TEST(FileLayer, CopyToAFileThatTakesNothingFails) {
  SpanRig rig;
  std::string from = rig.Source("a.bin", sim::MakeBytes(100000, 8, false)), to = rig.tmp / "b.bin";
  kv::FileHandle in(kv::FileOpenRead(from.c_str()));
  kv::FileHandle out(kv::FileCreate(to.c_str()));
  ASSERT_TRUE(in.IsOpen() && out.IsOpen());
  const int fd = out.Get();
  int writes = 0;
  kv::SetFileFaultHook([fd, &writes](const kv::FileCall& call) {
    if (call.kind != kv::FileCallKind::kWrite || call.fd != fd) return kv::kFileGoOn;
    return ++writes == 1 ? 0 : -1;  // a second try fails: a loop ends and shows
  });
  CopyResult copied = CopyBlock(in.Get(), fd, 100000, 8);
  kv::SetFileFaultHook(nullptr);
  EXPECT_EQ(copied, kCopyWriteFailed);
  EXPECT_EQ(writes, 1);
}

TEST(SourceChanges, ReplacementSourceChangedAtTheReplacementPrompt) {
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  rig.memo.Clear();
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = set.floppies[0];
  size_t boxes = rig.user.Boxes().size();
  int fresh = rig.shelf.AddBlank(kFloppy);
  rig.user.At(static_cast<int>(boxes) + 3, kv::kIdOk, [&] {
    rig.shelf.Insert(fresh);
    Append(set.gz, "x");
  });
  rig.Drop({set.gz}, true);
  std::string text = rig.AllText();
  EXPECT_NE(text.find(console::FormatText(texts::kSourceChangedWhileWriting, set.gz.c_str())), std::string::npos)
      << text;
  EXPECT_EQ(text.find(kvtest::Ok()), std::string::npos) << text;
}

// ---- A replacement on a smaller floppy

struct SmallReplacementCase {
  const char* what;
  int lost;               // 0-based floppy of a four-floppy set
  int64_t freshCapacity;  // room on the replacement floppy
  bool ok;
};

class SmallReplacement : public ::testing::TestWithParam<SmallReplacementCase> {};

TEST_P(SmallReplacement, SaysWhatWasWrittenAndThatALargerFloppyIsNeeded) {
  const SmallReplacementCase& c = GetParam();
  SpanRig rig;
  std::string data = sim::MakeBytes(950000, 63, false);
  std::string path = rig.Source("plan.dwg", data);
  rig.InsertBlank(300000);
  rig.user.blankCapacity = 300000;
  rig.Drop({path});
  ASSERT_EQ(rig.shelf.Count(), 4);
  std::string name = "plan.dwg.gz." + std::to_string(c.lost + 1);
  ASSERT_EQ(std::remove(rig.shelf.PathOn(c.lost, name).c_str()), 0);

  rig.memo.Clear();
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = c.lost - 1;
  rig.user.blankCapacity = c.freshCapacity;
  rig.Drop({path}, true);
  std::string line =
      path + " " + texts::kSpanCompression + texts::kSpanWriting + kvtest::Pieces(c.lost + 1, c.lost + 1);
  if (c.ok) {
    EXPECT_EQ(rig.AllText(), line + texts::kSpanOk);
  } else {
    EXPECT_EQ(rig.AllText(),
              line + console::FormatText(texts::kReplaceShortPiece, static_cast<int>(c.freshCapacity - 8), 299992));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallReplacement,
    ::testing::Values(SmallReplacementCase{"middle_on_a_smaller_floppy", 1, 200000, false},
                      SmallReplacementCase{"one_byte_less", 2, 299999, false},
                      SmallReplacementCase{"same_size", 1, 300000, true},
                      // The last piece is short: a smaller floppy that holds the rest is fine.
                      SmallReplacementCase{"last_on_a_smaller_floppy_that_holds_the_rest", 3, 200000, true},
                      SmallReplacementCase{"last_on_a_floppy_too_small_for_the_rest", 3, 20000, false}),
    [](const ::testing::TestParamInfo<SmallReplacementCase>& i) { return std::string(i.param.what); });

// ---- A floppy that already holds a file of the piece's name

struct ReusedCase {
  const char* what;
  std::vector<std::pair<std::string, int64_t>> old;  // files already on the floppy
  int64_t archive;
  const char* written;  // the file written on the floppy
  int64_t length;       // its length
  std::vector<std::string> kept;
};

class ReusedFloppy : public ::testing::TestWithParam<ReusedCase> {};

TEST_P(ReusedFloppy, IsFilledAsABlankOneWouldBe) {
  const ReusedCase& c = GetParam();
  SpanRig rig;
  std::string bytes = sim::MakeBytes(static_cast<size_t>(c.archive), 91, false);
  std::string path = rig.Source("x.gz", bytes);
  int f = rig.InsertBlank(1474560);
  for (const auto& old : c.old)
    sim::WriteBytes(rig.shelf.PathOn(f, old.first), std::string(static_cast<size_t>(old.second), 'o'));
  auto before = rig.Snapshot();
  rig.user.At(1, kv::kIdCancel);
  rig.Drop({path});
  std::string piece = sim::ReadBytes(rig.shelf.PathOn(f, c.written));
  EXPECT_EQ(static_cast<int64_t>(piece.size()), c.length);
  if (std::string(c.written) == "x.gz") {
    EXPECT_EQ(piece, bytes);
  } else {
    EXPECT_EQ(piece, Header(static_cast<int32_t>(c.archive), 0) + bytes.substr(0, piece.size() - 8));
  }
  // Nothing but the files of the set's name was touched; each one removed is named.
  auto after = rig.Snapshot();
  std::vector<std::string> expected = c.kept;
  expected.push_back(c.written);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rig.shelf.Files(f), expected);
  for (const std::string& kept : c.kept) {
    std::string key = rig.shelf.Name(f) + "/" + kept;
    EXPECT_EQ(after[key], before[key]) << kept;
  }
  for (const auto& old : c.old) {
    bool removed = old.first != c.written && std::find(c.kept.begin(), c.kept.end(), old.first) == c.kept.end();
    EXPECT_EQ(rig.AllText().find(console::FormatText(texts::kOldPieceErased, ("a:\\" + old.first).c_str())) !=
                  std::string::npos,
              removed)
        << old.first;
  }
  EXPECT_LE(rig.shelf.Used(f), rig.shelf.Capacity(f));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReusedFloppy,
    ::testing::Values(
        ReusedCase{"older_piece_of_1000000", {{"x.gz.1", 1000000}}, 3000000, "x.gz.1", 1474560, {}},
        ReusedCase{"full_floppy_of_an_older_piece", {{"x.gz.1", 1474560}}, 3000000, "x.gz.1", 1474560, {}},
        // Older pieces of the same name, in any case, are an older set's: they go and give their room; the
        // user's files and a name that is no piece stay.
        ReusedCase{"older_pieces_and_other_files",
                   {{"x.gz.1", 1000000},
                    {"garder.txt", 4000},
                    {"x.gz.2", 3000},
                    {"X.GZ.10", 2000},
                    {"x.gz.bak", 1000},
                    {"x.gz.02", 500},
                    {"y.gz.1", 700}},
                   3000000,
                   "x.gz.1",
                   1474560 - 4000 - 1000 - 500 - 700,
                   {"garder.txt", "x.gz.bak", "x.gz.02", "y.gz.1"}},
        ReusedCase{"older_whole_archive_then_a_whole_one", {{"x.gz", 1000000}}, 1200000, "x.gz", 1200000, {}},
        // An older whole archive of the name would be read beside the series: it goes too.
        ReusedCase{"older_whole_archive_then_a_series", {{"x.gz", 1000000}}, 3000000, "x.gz.1", 1474560, {}},
        ReusedCase{"older_series_then_a_whole_archive",
                   {{"x.gz.1", 500000}, {"x.gz.2", 200000}, {"keep.txt", 100}},
                   1200000,
                   "x.gz",
                   1200000,
                   {"keep.txt"}}),
    [](const ::testing::TestParamInfo<ReusedCase>& i) { return std::string(i.param.what); });

#ifndef _WIN32
// A floppy that fills in the middle of a piece (the file size limit of the
// process stops the write), and the user tries the same floppy again: the
// half-written piece is room for the new one.
TEST(ReusedFloppy, RetryAfterAFloppyThatFilledMidPiece) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(3000000, 92, false);
  std::string path = rig.Source("x.gz", bytes);
  int f = rig.InsertBlank(1474560);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = 600000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  rig.user.At(1, kv::kIdOk, [&] { setrlimit(RLIMIT_FSIZE, &saved); });
  rig.user.At(2, kv::kIdCancel);
  rig.Drop({path});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  ASSERT_GE(rig.user.Texts().size(), 1u);
  EXPECT_EQ(rig.user.Texts()[0], DiskPrompt(texts::kReasonWriteErrorAfterHeader, 1));
  EXPECT_EQ(rig.shelf.Files(f), std::vector<std::string>{"x.gz.1"});
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(f, "x.gz.1")), Header(3000000, 0) + bytes.substr(0, 1474552));
}
#endif

// ---- Names whose later pieces would not fit

#ifndef _WIN32
// (Native only: the source's own path is longer than a Windows path may be.)
struct LongNameCase {
  const char* what;
  size_t nameLength;  // the dropped file's name, ".gz" included when it is one
  bool gz;
  size_t length;
  bool refused;
};

class LongNames : public ::testing::TestWithParam<LongNameCase> {};

// Target names of 253 characters take ".1" to ".9" but not ".10": a set
// that can need ten pieces is refused before anything is compressed or written.
TEST_P(LongNames, RefusedBeforeTheFirstFloppyFromTheLongestPieceName) {
  const LongNameCase& c = GetParam();
  SpanRig rig;
  std::string name = std::string(c.nameLength - (c.gz ? 3 : 0), 'n') + (c.gz ? ".gz" : "");
  std::string path = rig.Source(name, sim::MakeBytes(c.length, 93, false));
  std::string target = "a:\\" + name + (c.gz ? "" : ".gz");
  ASSERT_EQ(target.size(), 253u);
  rig.InsertBlank(1024);
  rig.user.blankCapacity = 1024;
  rig.Drop({path});
  if (c.refused) {
    const std::string longest =
        target + "." + (c.gz ? "10" : std::to_string((GzipStreamBound(static_cast<int64_t>(c.length)) + 1015) / 1016));
    EXPECT_EQ(rig.AllText(), console::FormatText(texts::kPathTooLongNothingWritten, 255, longest.c_str()));
    EXPECT_TRUE(rig.user.Boxes().empty());
    EXPECT_TRUE(rig.Snapshot().empty());
    EXPECT_LE(sim::FileSize(rig.work), 0);  // nothing compressed into it
  } else {
    EXPECT_EQ(rig.Lines().back().substr(rig.Lines().back().size() - 2), kvtest::Ok());
    EXPECT_EQ(rig.shelf.Holding(name + ".9"), static_cast<int>(rig.shelf.Count()) - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongNames,
                         ::testing::Values(LongNameCase{"nine_pieces_at_most", 250, true, 9 * 1016, false},
                                           LongNameCase{"ten_pieces_possible", 250, true, 9 * 1016 + 1, true},
                                           LongNameCase{"compressed_file", 247, false, 20000, true}),
                         [](const ::testing::TestParamInfo<LongNameCase>& i) { return std::string(i.param.what); });
#endif

TEST(LongNames, TheLongestPieceNameASetCanNeed) {
  struct Case {
    int64_t length;
    const char* name;
  } cases[] = {
      {0, "a:\\x.gz"},        {1, "a:\\x.gz.1"},      {1016, "a:\\x.gz.1"},       {1017, "a:\\x.gz.2"},
      {10160, "a:\\x.gz.10"}, {10161, "a:\\x.gz.11"}, {3000000, "a:\\x.gz.2953"}, {2147483647, "a:\\x.gz.2113666"}};
  for (const Case& c : cases) EXPECT_EQ(LongestSpanPieceName("a:\\x.gz", c.length), c.name) << c.length;
  // The bound holds on data that does not compress.
  SpanRig rig;
  for (size_t n : {size_t(0), size_t(1), size_t(100000), size_t(1000000)}) {
    std::string raw = rig.Source("noise", sim::MakeBytes(n, 94, false));
    ASSERT_TRUE(CompressFile("gzip", raw.c_str(), rig.work.c_str(), nullptr));
    EXPECT_LE(sim::FileSize(rig.work), GzipStreamBound(static_cast<int64_t>(n))) << n;
  }
}

// ---- Piece names

TEST(PieceNames, FormedAndReadByOneRule) {
  EXPECT_EQ(SpanPieceName("a:\\lettre.txt.gz", 1), "a:\\lettre.txt.gz.1");
  EXPECT_EQ(SpanPieceName("a:\\lettre.txt.gz", 12), "a:\\lettre.txt.gz.12");
  EXPECT_EQ(SpanPieceName("a:\\rapport.GZ", 3), "a:\\rapport.GZ.3");
  struct Case {
    const char* name;
    int number;  // 0: none
  } cases[] = {{"lettre.txt.gz.3", 3}, {"rapport.GZ.12", 12}, {"r.Gz.2", 2},      {"lettre.txt.gz.bak", 0},
               {"lettre.txt.gz.0", 0}, {"lettre.txt.gz", 0},  {"a.gz.b.gz.4", 0}, {"x.gz.7z", 7}};
  for (const Case& c : cases) {
    int n = 0;
    EXPECT_EQ(SpanPieceNumber(c.name, n), c.number != 0) << c.name;
    if (c.number) {
      EXPECT_EQ(n, c.number) << c.name;
    }
  }
}

// The target name of a dropped file, as the writer, the drop's check of
// names written twice and the check of a set all form it.
TEST(PieceNames, TheTargetNameOfADroppedFile) {
  struct Case {
    const char* path;
    const char* target;
  } cases[] = {{"c:\\docs\\lettre.txt", "a:\\lettre.txt.gz"},
               {"c:\\docs\\rapport.GZ", "a:\\rapport.GZ"},
               {"/tmp/plan.dwg", "a:\\plan.dwg.gz"},
               {"x.gz.1", "a:\\x.gz.1.gz"}};
  for (const Case& c : cases) EXPECT_EQ(TargetNameOf(c.path), c.target) << c.path;
}

// A name on the floppy is measured in the UTF-16 units of a FAT long name
// (the name alone, after "a:\\"): 255 fit, 256 are refused with the line of a
// name too long, whatever the bytes of the text.
TEST(LongNames, AFloppyNameIsMeasuredInUtf16Units) {
  // A character beyond U+FFFF in UTF-8: four bytes, two UTF-16 units.
  auto fish = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xF0\x9F\x90\x9F";
    return text;
  };
  struct Case {
    std::string name;
    bool fits;
  } cases[] = {{std::string(255, 'x'), true},
               {std::string(256, 'x'), false},
               {std::string(255, '\xE9'), true},  // letters of the 8-bit code page, one unit each
               {std::string(127, 'x') + fish(64), true},
               {std::string(128, 'x') + fish(64), false}};
  for (const Case& c : cases) {
    SpanRig rig;
    const std::string path = "a:\\" + c.name;
    EXPECT_EQ(FitsFloppyName(path), c.fits) << c.name.size();
    EXPECT_EQ(rig.AllText(),
              c.fits ? std::string() : console::FormatText(texts::kPathTooLongNothingWritten, 255, path.c_str()));
  }
}

// ---- Prompts are never cut

TEST(Prompts, ALongPieceNameReachesTheUserWhole) {
  SpanRig rig;
  std::string base = "a:\\" + std::string(240, 'p') + ".gz";
  rig.InsertBlank();
  TStringList files;
  files.Add(base + ".1");
  FilesDropped(files, false, "", rig.work.c_str());
  // The prompt, then the question whether that floppy is lost (No).
  ASSERT_EQ(rig.user.Boxes().size(), 2u);
  EXPECT_EQ(rig.user.Boxes()[1].caption, texts::kLostFloppyCaption);
  std::string text = rig.user.Boxes()[0].text;
  EXPECT_EQ(text, kvtest::PiecePrompt(texts::kReasonFileNotFound, base + ".1"));
  EXPECT_GT(text.size(), 255u);
  EXPECT_TRUE(AskForDisk(2147483647, std::string(300, 'r').c_str()));
  EXPECT_EQ(rig.user.Boxes().back().text, DiskPrompt(std::string(300, 'r'), 2147483647));
}

// ---- Names in capitals on drive A:

TEST(CapitalNames, ASetWrittenFromRapportGZReadsBackAndCanBeMended) {
  SpanRig rig;
  std::string original;
  std::string gz = sim::JoinPath(rig.sources, "rapport.GZ");
  ASSERT_TRUE(kvtest::MakeGzipOfLength(gz, 2000000, original, rig.tmp / "raw"));
  int first = rig.InsertBlank();
  rig.Drop({gz});
  ASSERT_EQ(rig.shelf.Files(first), std::vector<std::string>{"rapport.GZ.1"});
  ASSERT_EQ(rig.user.Blanks().size(), 1u);
  int second = rig.user.Blanks()[0];
  std::string lost = sim::ReadBytes(rig.shelf.PathOn(second, "rapport.GZ.2"));

  // The read button finds the series.
  rig.memo.Clear();
  rig.shelf.Insert(first);
  rig.ReadButton();
  EXPECT_EQ(rig.AllText(), kvtest::ReadLine("a:\\rapport.GZ", kvtest::Pieces(1, 2)) + "\n");
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "rapport")), original);

  // The check of a set takes it as a series too.
  rig.memo.Clear();
  rig.shelf.Insert(first);
  EXPECT_EQ(VerifySet("a:\\rapport.GZ.1", nullptr, rig.work.c_str()), kSetIntact) << rig.AllText();

  // So does a drop of the first piece, written in any case.
  rig.memo.Clear();
  sim::WriteBytes(sim::JoinPath(rig.dest, "rapport"), "");
  rig.shelf.Insert(first);
  rig.Drop({"A:\\rapport.GZ.1"});
  EXPECT_EQ(rig.AllText(), kvtest::ReadLine("A:\\rapport.GZ", kvtest::Pieces(1, 2)) + "\n");
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "rapport")), original);

  // The replacement finds piece 1 and rewrites piece 2 under its own name.
  ASSERT_EQ(std::remove(rig.shelf.PathOn(second, "rapport.GZ.2").c_str()), 0);
  rig.memo.Clear();
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = first;
  rig.Drop({gz}, true);
  EXPECT_EQ(rig.AllText(), kvtest::WrittenLine(gz, false, kvtest::Pieces(2, 2)) + "\n");
  int fresh = rig.user.Blanks().back();
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(fresh, "rapport.GZ.2")), lost);
}

TEST(CapitalNames, AWholeArchiveInCapitalsIsReadByTheButton) {
  SpanRig rig;
  std::string data = sim::MakeBytes(5000, 95, true);
  std::string raw = rig.Source("notes", data);
  int f = rig.InsertBlank();
  ASSERT_TRUE(CompressFile("gzip", raw.c_str(), rig.shelf.PathOn(f, "NOTES.GZ").c_str(), nullptr));
  rig.ReadButton();
  EXPECT_EQ(rig.AllText(), console::FormatText(texts::kReadAndDecompress, "a:\\NOTES.GZ") + texts::kSpanOk);
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "NOTES")), data);
}

// ---- Two dropped files of one name (the same file dropped twice is written twice)

TEST(SameName, TheLaterFileIsRefusedAndTheRestFollows) {
  SpanRig rig;
  auto in = [&](const char* folder, const char* name, const std::string& bytes) {
    std::string dir = sim::JoinPath(rig.sources, folder);
    sim::MakeDirs(dir);
    std::string path = sim::JoinPath(dir, name);
    sim::WriteBytes(path, bytes);
    return path;
  };
  std::string first = in("un", "lettre.txt", sim::MakeBytes(3000, 96, true));
  std::string second = in("deux", "lettre.txt", sim::MakeBytes(3000, 97, true));
  std::string capitals = in("trois", "LETTRE.TXT", sim::MakeBytes(3000, 98, true));
  std::string asGz = in("deux", "lettre.txt.gz", sim::MakeBytes(3000, 99, false));
  std::string other = in("deux", "autre.txt", sim::MakeBytes(3000, 100, true));
  int f = rig.InsertBlank();
  rig.Drop({first, second, capitals, asGz, other, first});
  auto refused = [](const std::string& p) {
    return kvtest::WithoutLineFeed(console::FormatText(texts::kSameNameInThisDrop, p.c_str()));
  };
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{
                             kvtest::WrittenLine(first, true, ""), refused(second), refused(capitals), refused(asGz),
                             kvtest::WrittenLine(other, true, ""), kvtest::WrittenLine(first, true, "")}));
  EXPECT_EQ(rig.shelf.Files(f), (std::vector<std::string>{"autre.txt.gz", "lettre.txt.gz"}));
  // What is on the floppy is the first file.
  rig.memo.Clear();
  rig.ReadButton();
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "lettre.txt")), sim::ReadBytes(first));
}

// A file that could not be written does not hold its name.
TEST(SameName, AFileThatWasNotWrittenDoesNotHoldTheName) {
  SpanRig rig;
  std::string dir = sim::JoinPath(rig.sources, "deux");
  sim::MakeDirs(dir);
  std::string missing = sim::JoinPath(rig.sources, "lettre.gz");
  std::string second = sim::JoinPath(dir, "lettre.gz");
  sim::WriteBytes(second, std::string(100, 'l'));
  int f = rig.InsertBlank();
  rig.Drop({missing, second});
  EXPECT_EQ(rig.Lines().back(), kvtest::WrittenLine(second, false, ""));
  EXPECT_EQ(rig.shelf.Files(f), std::vector<std::string>{"lettre.gz"});
}

}  // namespace
