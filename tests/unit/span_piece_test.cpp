// The piece writer on simulated floppies: naming, span header, retry prompts, block copy.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "platform/file.h"
#include "span/piece.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::DiskPrompt;
using kvtest::Header;
using kvtest::SpanRig;

// The copy buffer can be made unobtainable: CopyBlock takes it with the
// non-throwing new[].
static bool gFailNothrowArrayNew = false;
// Replaces the non-throwing array form for the whole test program, so while the flag is set every
// such request fails. Otherwise it forwards to the throwing new[], and the catch turns an
// exception into null, because one escaping a noexcept function would end the program.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (gFailNothrowArrayNew) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// Bytes as spaced upper-case pairs: "\xA0\x86" gives "A0 86".
std::string Hex(const std::string& bytes) {
  std::string out;
  // Two digits, a space and the terminating zero fill the four chars exactly.
  char b[4];
  for (char c : bytes) {
    // Without the cast a negative char would be widened with its sign: 0xA0 would print as
    // FFFFFFA0 and be cut to fit the buffer.
    std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(c));
    out += b;
  }
  // An empty input has no trailing space to drop, and pop_back on an empty string is undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// Keeps the archive's bytes beside the open handle, so that a test can cut the expected slice out
// of memory.
struct PieceRig : SpanRig {
  std::string archiveBytes;
  kv::FileHandle archive;
  // Must return void for ASSERT_TRUE to be usable here. A failed assertion leaves only this
  // helper; the calling test runs on.
  void Archive(size_t length) {
    archiveBytes = sim::MakeBytes(length, 3, false);
    std::string path = Source("x.gz", archiveBytes);
    archive.Reset(kv::FileOpenRead(path.c_str()));
    ASSERT_TRUE(archive.IsOpen());
  }
  // The target name is given without suffix; the number is the writer's to add. offset goes in as
  // the start of the slice and comes back moved past it after a written piece.
  int Write(int disk, int piece, int32_t& offset) {
    return WriteSpanPiece(archive.Get(), "a:\\x.gz", disk, piece, offset);
  }
};

// One floppy and the piece expected on it. With a header the slice is the smaller of free - 8 and
// total - offset: 2000 free gives 1992, while piece 2 from 3000 of 5000 has just 2000 bytes left.
struct NamingCase {
  const char* what;
  int64_t free;
  size_t total;
  int piece;
  int32_t offset;
  const char* name;  // file on the floppy
  bool header;
  int64_t slice;
  const char* console;
};

class PieceNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(PieceNaming, NamesAndFillsThePiece) {
  const NamingCase& c = GetParam();
  PieceRig rig;
  rig.Archive(c.total);
  int f = rig.InsertBlank(c.free);
  int32_t offset = c.offset;
  ASSERT_EQ(rig.Write(1, c.piece, offset), kPieceWritten);
  EXPECT_TRUE(rig.user.Boxes().empty());
  EXPECT_EQ(rig.shelf.Files(f), std::vector<std::string>{c.name});
  std::string piece = sim::ReadBytes(rig.shelf.PathOn(f, c.name));
  // Cut at c.offset, not at the local offset, which Write has already moved to the end of the
  // slice.
  std::string slice = rig.archiveBytes.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.slice));
  EXPECT_EQ(piece, (c.header ? Header(static_cast<int32_t>(c.total), c.offset) : std::string()) + slice);
  EXPECT_EQ(offset, c.offset + c.slice);
  EXPECT_EQ(rig.AllText(), c.console);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PieceNaming,
    ::testing::Values(NamingCase{"free_equals_length", 5000, 5000, 1, 0, "x.gz", false, 5000, ""},
                      NamingCase{"one_byte_more", 5000, 5001, 1, 0, "x.gz.1", true, 4992, ".1 "},
                      NamingCase{"exactly_1024_free", 1024, 5000, 1, 0, "x.gz.1", true, 1016, ".1 "},
                      NamingCase{"later_piece_always_suffixed", kvtest::kFloppy, 5000, 2, 3000, "x.gz.2", true, 2000,
                                 ".2 "},
                      NamingCase{"twelfth_piece", 2000, 50000, 12, 40000, "x.gz.12", true, 1992, ".12 "},
                      // Free space beyond 32 bits is large, not negative or tiny.
                      NamingCase{"free_2GiB_plus_5", 2147483648LL + 5, 5000, 1, 0, "x.gz", false, 5000, ""},
                      NamingCase{"free_4GiB_plus_500", 4294967296LL + 500, 5000, 1, 0, "x.gz", false, 5000, ""}),
    [](const ::testing::TestParamInfo<NamingCase>& i) { return std::string(i.param.what); });

// 100000 is 0x000186A0, stored low byte first as A0 86 01 00; the four zero bytes after it are the
// offset. The header's 8 bytes come out of the 50000 free, which leaves 49992 for the slice.
TEST(SpanHeader, SuffixedFirstPieceOf100000Bytes) {
  PieceRig rig;
  rig.Archive(100000);
  int f = rig.InsertBlank(50000);
  int32_t offset = 0;
  ASSERT_EQ(rig.Write(1, 1, offset), kPieceWritten);
  EXPECT_EQ(Hex(sim::ReadBytes(rig.shelf.PathOn(f, "x.gz.1")).substr(0, 8)), "A0 86 01 00 00 00 00 00");
  EXPECT_EQ(offset, 49992);
}

struct RetryCase {
  const char* what;
  int64_t firstFree;  // -1: drive empty
  const char* reason;
};

class PieceRetry : public ::testing::TestWithParam<RetryCase> {};

// A floppy that cannot take the piece gives the prompt with the caller's
// disk number; the careful user puts in a blank one and the piece goes there.
TEST_P(PieceRetry, AsksAndWritesOnTheNextFloppy) {
  // The 1023 case is the near side of the size limit: with 1024 free the naming cases above get a
  // piece written without a prompt.
  const RetryCase& c = GetParam();
  PieceRig rig;
  rig.Archive(3000);
  int first = -1;
  if (c.firstFree >= 0) first = rig.InsertBlank(c.firstFree);
  int32_t offset = 0;
  // Disk 7 with piece 1: the numbers differ, so a prompt showing the piece number instead would
  // fail the text check.
  ASSERT_EQ(rig.Write(7, 1, offset), kPieceWritten);
  ASSERT_EQ(rig.user.Boxes().size(), 1u);
  const sim::BoxRecord& box = rig.user.Boxes()[0];
  EXPECT_EQ(box.text, DiskPrompt(c.reason, 7));
  EXPECT_EQ(box.caption, texts::kInsertAnotherDiskCaption);
  EXPECT_EQ(box.icon, unsigned(kv::kMbIconInformation));
  EXPECT_EQ(box.buttons, unsigned(kv::kMbOkCancel));
  // The refused floppy must be left without even an empty piece file.
  if (first >= 0) {
    EXPECT_TRUE(rig.shelf.Files(first).empty());
  }
  // The replacement has room for all 3000 bytes, so the name is worked out anew as plain x.gz,
  // without header.
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(rig.shelf.InDrive(), "x.gz")), rig.archiveBytes);
  EXPECT_EQ(offset, 3000);
}

INSTANTIATE_TEST_SUITE_P(Cases, PieceRetry,
                         ::testing::Values(RetryCase{"empty_drive", -1, texts::kReasonDiskAccessProblem},
                                           RetryCase{"free_1023", 1023, texts::kReasonDiskTooSmall},
                                           RetryCase{"free_0", 0, texts::kReasonDiskTooSmall}),
                         [](const ::testing::TestParamInfo<RetryCase>& i) { return std::string(i.param.what); });

TEST(PieceRetry, RetryOnTheSameFloppyRebuildsTheNameAndStartsAfresh) {
  PieceRig rig;
  rig.Archive(10000);
  int f = rig.InsertBlank(kvtest::kFloppy);
  rig.shelf.Block(f, "x.gz.2");
  // The user clears the damaged spot and tries the same floppy again.
  rig.user.At(1, kv::kIdOk, [&] { rig.shelf.Unblock(f, "x.gz.2"); });
  // Piece 2 from 4000 has 6000 bytes left, which fit on the floppy with the header. The retry must
  // build x.gz.2 from the bare target again and copy from 4000 again; the piece number is shown
  // once for each attempt.
  int32_t offset = 4000;
  ASSERT_EQ(rig.Write(3, 2, offset), kPieceWritten);
  EXPECT_EQ(rig.user.Texts(), std::vector<std::string>{DiskPrompt(texts::kReasonCannotCreateFile, 3)});
  EXPECT_EQ(rig.AllText(), kvtest::Pieces(2, 2) + kvtest::Pieces(2, 2));
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(f, "x.gz.2")), Header(10000, 4000) + rig.archiveBytes.substr(4000));
  EXPECT_EQ(offset, 10000);
}

// No floppy is inserted, so the first attempt already prompts, and Cancel there ends the call with
// the caller's offset untouched.
TEST(PieceRetry, CancelGivesUpAndKeepsTheOffset) {
  PieceRig rig;
  rig.Archive(3000);
  rig.user.At(1, kv::kIdCancel);
  int32_t offset = 0;
  EXPECT_EQ(rig.Write(1, 1, offset), kPieceGivenUp);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(rig.user.Boxes().size(), 1u);
}

TEST(PieceRetry, UnreadableArchiveGivesUpWithoutPrompt) {
  PieceRig rig;
  std::string path = rig.Source("w.gz", "");
  // A handle open for writing only: its length is known, reading fails.
  kv::FileHandle writeOnly(kv::FileCreate(path.c_str()));
  std::string bytes(3000, 'k');
  // Gives the archive a length of 3000, so that the failure comes from reading and not from an
  // empty source.
  ASSERT_EQ(kv::FileWrite(writeOnly.Get(), bytes.data(), 3000), 3000);
  rig.InsertBlank();
  int32_t offset = 0;
  EXPECT_EQ(WriteSpanPiece(writeOnly.Get(), "a:\\w.gz", 1, 1, offset), kPieceGivenUp);
  EXPECT_TRUE(rig.user.Boxes().empty());
  EXPECT_EQ(rig.AllText(), texts::kSpanReadFailed);
  EXPECT_EQ(offset, 0);
}

TEST(PieceRetry, NameTooLongForItsBufferIsRefused) {
  PieceRig rig;
  rig.Archive(3000);
  // 1500 free is enough for a piece but not for the 3000 bytes, so the suffix is needed. The
  // refusal names the full suffixed path, and no file is created.
  int f = rig.InsertBlank(1500);
  std::string target = "a:\\" + std::string(250, 'n') + ".gz";  // 256 with ".1"
  int32_t offset = 0;
  EXPECT_EQ(WriteSpanPiece(rig.archive.Get(), target.c_str(), 1, 1, offset), kPieceGivenUp);
  EXPECT_TRUE(rig.shelf.Files(f).empty());
  EXPECT_NE(rig.AllText().find(console::FormatText(texts::kPathTooLongPieceNotWritten, 255, (target + ".1").c_str())),
            std::string::npos);
}

#ifndef _WIN32
// A floppy whose surface refuses writes (the piece file is /dev/full): the
// header and the slice failures have their own reasons; the next floppy
// takes the piece whole.
TEST(PieceRetry, WriteFailuresOfHeaderAndSlice) {
  // With 2000 free the first write is the header, so that one fails; with 5000 free the archive
  // goes whole, without header, and the first write is the slice.
  struct Case {
    size_t total;
    int64_t free;
    const char* name;
    const char* reason;
  } cases[] = {{3000, 2000, "x.gz.1", texts::kReasonWriteError},
               {3000, 5000, "x.gz", texts::kReasonWriteErrorAfterHeader}};
  for (const Case& c : cases) {
    PieceRig rig;
    rig.Archive(c.total);
    int f = rig.InsertBlank(c.free);
    // Opening the link succeeds, but each write to /dev/full fails for lack of space.
    ASSERT_EQ(::symlink("/dev/full", rig.shelf.PathOn(f, c.name).c_str()), 0);
    // The next blank has the same free space, so the piece gets the same name there. In the first
    // case its size of 2000 counts the header.
    rig.user.nextBlanks = {c.free};
    int32_t offset = 0;
    ASSERT_EQ(rig.Write(2, 1, offset), kPieceWritten);
    EXPECT_EQ(rig.user.Texts(), std::vector<std::string>{DiskPrompt(c.reason, 2)});
    std::string piece = sim::ReadBytes(rig.shelf.PathOn(rig.shelf.InDrive(), c.name));
    EXPECT_EQ(piece.size(), std::min<size_t>(c.total, static_cast<size_t>(c.free)));
  }
}
#endif

TEST(CopyBlock, CopiesFromCurrentPositionsInChunks) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(100000, 5, false);
  kv::FileHandle in(kv::FileOpenRead(rig.Source("in", bytes).c_str()));
  kv::FileHandle out(kv::FileCreate((rig.tmp / "out").c_str()));
  // Neither file stands at its start: the copy must take bytes 10 to 70009 and put them behind
  // "hd". The source goes on after that, so copying too much would show as well.
  ASSERT_EQ(kv::FileSeek(in.Get(), 10), 10);
  ASSERT_EQ(kv::FileWrite(out.Get(), "hd", 2), 2);
  EXPECT_EQ(CopyBlock(in.Get(), out.Get(), 70000), kCopyDone);
  out.Close();
  EXPECT_EQ(sim::ReadBytes(rig.tmp / "out"), "hd" + bytes.substr(10, 70000));
}

TEST(CopyBlock, SourceEndingEarlyIsAReadFailureNotAnEndlessLoop) {
  SpanRig rig;
  // 100 bytes for a request of 40000: the count can never be reached, so the end of the source has
  // to stop the loop.
  kv::FileHandle in(kv::FileOpenRead(rig.Source("in", std::string(100, 'a')).c_str()));
  kv::FileHandle out(kv::FileCreate((rig.tmp / "out").c_str()));
  EXPECT_EQ(CopyBlock(in.Get(), out.Get(), 40000), kCopyReadFailed);
}

TEST(CopyBlock, ShortWriteIsAWriteFailure) {
  SpanRig rig;
  // The source holds all 100 bytes asked for, which leaves the read-only output as the one cause
  // of failure.
  kv::FileHandle in(kv::FileOpenRead(rig.Source("in", std::string(100, 'a')).c_str()));
  kv::FileHandle readOnly(kv::FileOpenRead(rig.Source("ro", "x").c_str()));
  EXPECT_EQ(CopyBlock(in.Get(), readOnly.Get(), 100), kCopyWriteFailed);
}

TEST(CopyBlock, NoBufferIsAFailureAndThePieceIsGivenUp) {
  PieceRig rig;
  rig.Archive(3000);
  kv::FileHandle out(kv::FileCreate((rig.tmp / "out").c_str()));
  gFailNothrowArrayNew = true;
  int copied = CopyBlock(rig.archive.Get(), out.Get(), 3000);
  // Cleared before the checks, so that no other non-throwing new[] meets the forced failure.
  gFailNothrowArrayNew = false;
  // A missing buffer shares the result code of a failed read; the console line tells them apart.
  EXPECT_EQ(copied, kCopyReadFailed);
  EXPECT_EQ(rig.AllText(), texts::kSpanBufferFailed);

  // Emptied so that the last check sees the text of the second half alone.
  rig.memo.Clear();
  rig.InsertBlank();
  int32_t offset = 0;
  gFailNothrowArrayNew = true;
  int written = rig.Write(1, 1, offset);
  gFailNothrowArrayNew = false;
  EXPECT_EQ(written, kPieceGivenUp);
  EXPECT_EQ(offset, 0);
  // Two lines in order: CopyBlock reports the buffer, then the piece writer adds its own read
  // failure and gives up without asking for another floppy.
  EXPECT_EQ(rig.AllText(), std::string(texts::kSpanBufferFailed) + texts::kSpanReadFailed);
}

}  // namespace
