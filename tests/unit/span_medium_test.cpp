// Faults of the medium and of the work, played by the file fault hook: writes the floppy drops, errors mid-piece,
// kills.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/filefault.h"
#include "span/names.h"
#include "span/options.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"
#include "texts/read.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::DiskPrompt;
using kvtest::PiecePrompt;
using kvtest::Pieces;
using kvtest::ReadLine;
using kvtest::SpanRig;
using kvtest::WithoutLineFeed;
using kvtest::WrittenLine;

namespace {

constexpr int64_t kSmall = 25000;  // floppies of this size take a 60 KB archive in three pieces
const char kPiece2[] = "a:\\plan.dwg.gz.2";

// Sets the fault hook for the life of the object.
struct Faults {
  explicit Faults(kv::FileFaultHook hook) { kv::SetFileFaultHook(std::move(hook)); }
  ~Faults() { kv::SetFileFaultHook(nullptr); }
};

// A three-piece set of plan.dwg on floppies of kSmall bytes; returns the source's bytes.
std::string WriteSet(SpanRig& rig, std::string& source) {
  std::string data = sim::MakeBytes(60000, 81, false);
  source = rig.Source("plan.dwg", data);
  rig.InsertBlank(kSmall);
  rig.user.blankCapacity = kSmall;
  rig.Drop({source});
  return data;
}

// ---- Writing: a piece is on the floppy, whole, before the next prompt

struct WriteFault {
  const char* what;
  kv::FileCallKind kind;
  int call;  // the fault comes at this call of that kind on piece 2 (from 1), on its first floppy only
  int answer;
  const char* prompt;
};

class WriteFaults : public ::testing::TestWithParam<WriteFault> {};

// The floppy that failed is asked for again, keeps no piece of the real
// name, and the set reads back whole from the floppies that took it.
TEST_P(WriteFaults, ThePieceIsWrittenAgainOnAnotherFloppyAndTheSetReads) {
  const WriteFault& c = GetParam();
  SpanRig rig;
  int calls = 0;
  bool done = false;
  Faults faults([&](const kv::FileCall& call) {
    if (done || call.kind != c.kind || call.path != kPiece2 || ++calls < c.call) return kv::kFileGoOn;
    done = true;
    return c.answer == -2 ? static_cast<int>(call.count) : c.answer;  // -2: the count, nothing stored
  });
  std::string source;
  std::string data = WriteSet(rig, source);
  ASSERT_TRUE(done);
  ASSERT_EQ(rig.user.Blanks().size(), 3u);  // disk-2, the one that failed, then disk-3 and disk-4
  EXPECT_EQ(rig.user.Texts(), (std::vector<std::string>{DiskPrompt(texts::kReasonNextDisk, 2), DiskPrompt(c.prompt, 2),
                                                        DiskPrompt(texts::kReasonNextDisk, 3)}));
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{WrittenLine(source, true, Pieces(1, 2) + Pieces(2, 3))});
  int failed = rig.user.Blanks()[0];
  EXPECT_TRUE(rig.shelf.Files(failed).empty());
  EXPECT_EQ(rig.shelf.Files(rig.user.Blanks()[1]), std::vector<std::string>{"plan.dwg.gz.2"});
  rig.memo.Clear();
  rig.shelf.Insert(rig.shelf.Find("disk-1"));
  rig.ReadButton();
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{ReadLine("a:\\plan.dwg.gz", Pieces(1, 3))});
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "plan.dwg")), data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFaults,
    ::testing::Values(
        // The floppy takes the bytes and keeps nothing, the system saying no error: only the read-back sees it.
        WriteFault{"write_dropped_by_the_medium", kv::FileCallKind::kWrite, 2, -2, texts::kReasonRereadDiffers},
        // Call 1 is the piece's header, written in one call; its slice follows.
        WriteFault{"write_error_mid_piece", kv::FileCallKind::kWrite, 2, -1, texts::kReasonWriteErrorAfterHeader},
        WriteFault{"flush_refused", kv::FileCallKind::kFlush, 1, -1, texts::kReasonWriteErrorAfterHeader},
        WriteFault{"close_failed", kv::FileCallKind::kClose, 1, -1, texts::kReasonWriteErrorAfterHeader},
        WriteFault{"unreadable_on_read_back", kv::FileCallKind::kRead, 1, -1, texts::kReasonRereadFailed}),
    [](const ::testing::TestParamInfo<WriteFault>& i) { return std::string(i.param.what); });

// Without the read-back (the menu item unticked), the same dropped write
// goes unseen: the set says "ok" and does not read. That is what the
// read-back is for.
TEST(ReadBack, UntickedADroppedWriteGoesUnseen) {
  SpanRig rig;
  SetReadBackAfterWrite(false);
  bool done = false;
  Faults faults([&](const kv::FileCall& call) {
    if (done || call.kind != kv::FileCallKind::kWrite || call.path != kPiece2) return kv::kFileGoOn;
    done = true;
    return static_cast<int>(call.count);
  });
  std::string source;
  WriteSet(rig, source);
  SetReadBackAfterWrite(true);
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{WrittenLine(source, true, Pieces(1, 3))});
  rig.memo.Clear();
  rig.shelf.Insert(rig.shelf.Find("disk-1"));
  rig.ReadButton();
  EXPECT_EQ(rig.AllText().find(kvtest::Ok()), std::string::npos) << rig.AllText();
}

// The floppy is pulled out in the middle of piece 2: the writer cannot
// remove what it wrote there, and says which floppy holds an incomplete
// piece; the piece goes on the floppy put in next.
TEST(ReadBack, AFloppyGoneMidPieceIsNamedAsHoldingAnIncompletePiece) {
  SpanRig rig;
  int calls = 0;
  Faults faults([&](const kv::FileCall& call) {
    // Call 1 is the piece's header, call 2 the first bytes of its slice.
    if (call.kind != kv::FileCallKind::kWrite || call.path != kPiece2 || ++calls != 2) return kv::kFileGoOn;
    rig.shelf.Eject();
    return -1;
  });
  std::string source;
  WriteSet(rig, source);
  ASSERT_EQ(rig.user.Blanks().size(), 3u);
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{WrittenLine(
                             source, true,
                             Pieces(1, 2) + console::FormatText(texts::kPartialPieceLeft, 2, kPiece2) + Pieces(2, 3))});
  EXPECT_EQ(rig.user.Texts()[1], DiskPrompt(texts::kReasonWriteErrorAfterHeader, 2));
}

// ---- Reading: the floppy at fault is named, a read error can be retried

// The read error comes in the middle of piece 2, once.
TEST(ReadFaults, AReadErrorMidPieceIsRetriedOnTheSameFloppy) {
  for (int answer : {kv::kIdOk, kv::kIdCancel}) {
    SCOPED_TRACE(answer);
    SpanRig rig;
    std::string source;
    std::string data = WriteSet(rig, source);
    std::string old = "la version d'hier";
    sim::WriteBytes(sim::JoinPath(rig.dest, "plan.dwg"), old);
    rig.memo.Clear();
    int calls = 0;
    Faults faults([&](const kv::FileCall& call) {
      // Reads 1 and 2 are the header's; read 4 is inside the slice.
      if (call.kind != kv::FileCallKind::kRead || call.path != kPiece2 || ++calls != 4) return kv::kFileGoOn;
      return -1;
    });
    size_t boxes = rig.user.Boxes().size();
    rig.user.At(static_cast<int>(boxes) + 2, answer, [&] { rig.shelf.Insert(rig.shelf.Holding("plan.dwg.gz.2")); });
    rig.shelf.Insert(rig.shelf.Find("disk-1"));
    rig.ReadButton();
    ASSERT_GE(rig.user.Texts().size(), boxes + 2);
    EXPECT_EQ(rig.user.Texts()[boxes + 1], PiecePrompt(texts::kReasonReadError, kPiece2));
    if (answer == kv::kIdOk) {
      EXPECT_EQ(rig.Lines(), std::vector<std::string>{ReadLine("a:\\plan.dwg.gz", Pieces(1, 2) + Pieces(2, 3))});
      EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "plan.dwg")), data);
    } else {
      EXPECT_EQ(rig.Lines(),
                std::vector<std::string>{console::FormatText(texts::kSpanReading, "a:\\plan.dwg.gz") + Pieces(1, 2) +
                                         WithoutLineFeed(console::FormatText(texts::kReadErrorOnPiece, kPiece2, 2))});
      EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "plan.dwg")), old);
    }
  }
}

struct ShortCase {
  const char* what;
  const char* piece;  // the piece cut short by 4000 bytes
  std::vector<std::string> prompts;
  std::string (*line)(long long end, long long total);  // the line, from the end of the piece and the archive's length
};

class ShortPieces : public ::testing::TestWithParam<ShortCase> {};

// A short piece is the fault of its own floppy, never of the next one, and
// never sends the user looking for a floppy that was not written.
TEST_P(ShortPieces, TheFloppyWhosePieceIsShortIsNamed) {
  const ShortCase& c = GetParam();
  SpanRig rig;
  std::string source;
  WriteSet(rig, source);
  int64_t total = sim::FileSize(rig.work);
  int f = rig.shelf.Holding(c.piece);
  std::string path = rig.shelf.PathOn(f, c.piece);
  std::string bytes = sim::ReadBytes(path);
  sim::WriteBytes(path, bytes.substr(0, bytes.size() - 4000));
  int64_t end =
      (std::string(c.piece) == "plan.dwg.gz.2" ? 24992 : 2 * 24992) + static_cast<int64_t>(bytes.size()) - 8 - 4000;
  rig.memo.Clear();
  size_t boxes = rig.user.Boxes().size();
  rig.shelf.Insert(rig.shelf.Find("disk-1"));
  rig.ReadButton();
  std::vector<std::string> texts = rig.user.Texts();
  std::vector<std::string> asked(texts.begin() + static_cast<long>(boxes), texts.end());
  EXPECT_EQ(asked, c.prompts);
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{c.line(static_cast<long long>(end), static_cast<long long>(total))});
  EXPECT_FALSE(sim::FileExists(sim::JoinPath(rig.dest, "plan.dwg")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortPieces,
    ::testing::Values(
        ShortCase{
            "middle",
            "plan.dwg.gz.2",
            {PiecePrompt(texts::kReasonNextFile, "a:\\plan.dwg.gz.2"),
             PiecePrompt(console::FormatText(texts::kReadLooksIncomplete, "a:\\plan.dwg.gz.2", 2), "a:\\plan.dwg.gz.3"),
             // Is the floppy whose piece does not reach the next one lost? No.
             console::FormatText(texts::kRecoveryLostQuestion, "a:\\plan.dwg.gz.2", 2, texts::kReadWhyIncomplete)},
            [](long long end, long long) {
              return console::FormatText(texts::kSpanReading, "a:\\plan.dwg.gz") + Pieces(1, 3) +
                     WithoutLineFeed(console::FormatText(texts::kReadPieceGap, "a:\\plan.dwg.gz.2", 2, end,
                                                         "a:\\plan.dwg.gz.3", 3, 49984LL));
            }},
        ShortCase{
            "last",
            "plan.dwg.gz.3",
            {PiecePrompt(texts::kReasonNextFile, "a:\\plan.dwg.gz.2"),
             PiecePrompt(texts::kReasonNextFile, "a:\\plan.dwg.gz.3"),
             PiecePrompt(console::FormatText(texts::kReadLooksIncomplete, "a:\\plan.dwg.gz.3", 3), "a:\\plan.dwg.gz.4"),
             // Cancelled: is that short piece's floppy lost? No.
             console::FormatText(texts::kRecoveryLostQuestion, "a:\\plan.dwg.gz.3", 3, texts::kReadWhyLooksIncomplete)},
            [](long long end, long long total) {
              return console::FormatText(texts::kSpanReading, "a:\\plan.dwg.gz") + Pieces(1, 3) +
                     WithoutLineFeed(
                         console::FormatText(texts::kReadPieceCutShort, "a:\\plan.dwg.gz.3", 3, end, total));
            }}),
    [](const ::testing::TestParamInfo<ShortCase>& i) { return std::string(i.param.what); });

// A temporary folder that fills up is named as full, not taken for a
// floppy problem, and the partial work archive is removed.
TEST(ReadFaults, AFullTemporaryFolderIsNamedAndThePartialArchiveRemoved) {
  SpanRig rig;
  std::string source;
  WriteSet(rig, source);
  std::string old = "la version d'hier";
  sim::WriteBytes(sim::JoinPath(rig.dest, "plan.dwg"), old);
  rig.memo.Clear();
  int calls = 0;
  Faults faults([&](const kv::FileCall& call) {
    if (call.kind != kv::FileCallKind::kWrite || call.path != rig.work || ++calls != 2) return kv::kFileGoOn;
    errno = ENOSPC;
    return -1;
  });
  rig.shelf.Insert(rig.shelf.Find("disk-1"));
  rig.ReadButton();
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{
                             console::FormatText(texts::kSpanReading, "a:\\plan.dwg.gz") + Pieces(1, 2) +
                             WithoutLineFeed(console::FormatText(texts::kReadTempFolderFull, rig.tmp.Path().c_str()))});
  EXPECT_FALSE(sim::FileExists(rig.work));
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "plan.dwg")), old);
}

// ---- A read killed in the middle of its expansion

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Each kill leaves at most one partial file beside the destination, under
// the one name that says what it is; the next read removes it.
TEST(KilledRead, LeavesOnePartialFileWhichTheNextReadRemoves) {
  GTEST_FLAG_SET(death_test_style, "fast");
  SpanRig rig;
  std::string source;
  std::string data = WriteSet(rig, source);
  std::string old = "la version d'hier";
  std::string dest = sim::JoinPath(rig.dest, "plan.dwg");
  sim::WriteBytes(dest, old);
  for (int kill = 0; kill < 2; ++kill) {
    EXPECT_EXIT(
        {
          int calls = 0;
          kv::SetFileFaultHook([&](const kv::FileCall& call) {
            if (call.kind == kv::FileCallKind::kWrite && EndsWithNoCase(call.path, ".kelvane-restauration") &&
                ++calls == 2)
              std::_Exit(9);
            return kv::kFileGoOn;
          });
          rig.shelf.Insert(rig.shelf.Find("disk-1"));
          rig.ReadButton();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(sim::ListFolder(rig.dest), (std::vector<std::string>{"plan.dwg", "plan.dwg.kelvane-restauration"}));
    EXPECT_EQ(sim::ReadBytes(dest), old);
  }
  rig.memo.Clear();
  rig.shelf.Insert(rig.shelf.Find("disk-1"));
  rig.ReadButton();
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{ReadLine("a:\\plan.dwg.gz", Pieces(1, 3))});
  EXPECT_EQ(sim::ListFolder(rig.dest), std::vector<std::string>{"plan.dwg"});
  EXPECT_EQ(sim::ReadBytes(dest), data);
}
#endif

}  // namespace
