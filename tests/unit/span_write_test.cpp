// Writing dropped files over simulated floppies: the dispatcher and the archive writer.
#include <gtest/gtest.h>

#include "platform/environment.h"
#include "span/workarchive.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::DiskPrompt;
using kvtest::kFloppy;
using kvtest::Pieces;
using kvtest::SpanRig;
using kvtest::WrittenLine;

namespace {

// Shows up to the first eight bytes as uppercase hex pairs with one space between them, so a piece
// header can be compared as plain text. Shorter input gives fewer pairs, and empty input an empty
// string.
std::string Hex8(const std::string& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < 8 && i < bytes.size(); ++i) {
    // Three characters and the terminating zero just fill the four-byte buffer. Without the cast
    // to unsigned char, a byte such as C0 could be sign-extended and print as FFFFFFC0, cut off by
    // the buffer size.
    std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(bytes[i]));
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Joins the slices of a series found on the floppies, each at its offset.
std::string Rebuild(const SpanRig& rig, const std::vector<std::pair<int, std::string>>& pieces) {
  // Each piece must hold at least its 8-byte header: bytes 4 to 7 are read unchecked, and size() -
  // 8 would wrap around on a shorter one.
  std::string all;
  for (const auto& p : pieces) {
    std::string piece = sim::ReadBytes(rig.shelf.PathOn(p.first, p.second));
    uint32_t offset = 0;
    // The offset is stored low byte first: F8 3D 16 00 gives 0x00163DF8, that is 1457656.
    for (size_t i = 0; i < 4; ++i) offset |= static_cast<uint32_t>(static_cast<unsigned char>(piece[4 + i])) << (8 * i);
    // A gap before this slice is filled with zero bytes, because replace() throws when its
    // position lies past the end. A missing slice therefore shows up as a difference in the
    // comparison, not as an exception.
    if (all.size() < offset) all.resize(offset);
    // Bytes already present in this range are overwritten, so where slices overlap the later one
    // in the list wins.
    all.replace(offset, piece.size() - 8, piece.substr(8));
  }
  return all;
}

// Checks the piece layout byte for byte. Each header holds the total length, then the offset of
// the slice, both low byte first: C0 C6 2D 00 is 3000000. A full floppy carries 1457664 - 8 =
// 1457656 archive bytes, so the third slice starts at 2915312 (F0 7B 2C 00) and holds the
// remaining 84688 bytes, 84696 with its header.
TEST(WriteArchive, ThreeMillionBytesOnFloppiesOf1457664) {
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  const std::vector<int>& f = set.floppies;
  struct Expect {
    const char* name;
    int64_t size;
    const char* header;
  } expect[] = {{"lettre.txt.gz.1", 1457664, "C0 C6 2D 00 00 00 00 00"},
                {"lettre.txt.gz.2", 1457664, "C0 C6 2D 00 F8 3D 16 00"},
                {"lettre.txt.gz.3", 84696, "C0 C6 2D 00 F0 7B 2C 00"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.shelf.Files(f[i]), std::vector<std::string>{expect[i].name});
    std::string piece = sim::ReadBytes(rig.shelf.PathOn(f[i], expect[i].name));
    EXPECT_EQ(static_cast<int64_t>(piece.size()), expect[i].size);
    EXPECT_EQ(Hex8(piece), expect[i].header);
  }
  EXPECT_EQ(Rebuild(rig, {{f[0], expect[0].name}, {f[1], expect[1].name}, {f[2], expect[2].name}}),
            sim::ReadBytes(set.gz));
  // Three floppies give only two prompts, since the first is already in the drive when the drop
  // starts.
  EXPECT_EQ(rig.user.Texts(),
            (std::vector<std::string>{DiskPrompt(texts::kReasonNextDisk, 2), DiskPrompt(texts::kReasonNextDisk, 3)}));
  EXPECT_EQ(rig.AllText(), WrittenLine(set.gz, false, Pieces(1, 3)) + "\n");
}

// The 900000 noise bytes hardly compress and exceed three slices of 299992 bytes (899976
// together), which forces a fourth floppy. The compressible tail has to shrink enough to fit on
// that one.
TEST(WriteArchive, CompressedFileOverSeveralFloppiesReadsBackToTheSameBytes) {
  SpanRig rig;
  std::string data = sim::MakeBytes(900000, 11, false) + sim::MakeBytes(400000, 12, true);
  std::string path = rig.Source("rapport.doc", data);
  rig.InsertBlank(300000);
  rig.user.blankCapacity = 300000;
  rig.Drop({path});
  ASSERT_EQ(rig.user.Blanks().size(), 3u);
  EXPECT_EQ(rig.AllText(), WrittenLine(path, true, Pieces(1, 4)) + "\n");
  for (int i = 0; i < 4; ++i) EXPECT_LE(rig.shelf.Used(i), 300000);
  EXPECT_EQ(rig.shelf.Files(3), std::vector<std::string>{"rapport.doc.gz.4"});

  // Clearing the memo leaves only the reader's line for the last check, and reading has to start
  // with the floppy that holds piece 1.
  rig.memo.Clear();
  rig.shelf.Insert(0);
  rig.ReadButton();
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "rapport.doc")), data);
  EXPECT_EQ(rig.AllText(), kvtest::ReadLine("a:\\rapport.doc.gz", Pieces(1, 4)) + "\n");
}

TEST(WriteArchive, SmallFilesShareTheFloppyAndTheDiskNumberRunsOn) {
  SpanRig rig;
  std::string a = rig.Source("a.txt", sim::MakeBytes(5000, 1, true));
  std::string b = rig.Source("b.txt", sim::MakeBytes(6000, 2, true));
  std::string c = rig.Source("c.gz", sim::MakeBytes(2 * kFloppy, 3, false));
  int first = rig.InsertBlank();
  rig.Drop({a, b, c});
  EXPECT_EQ(rig.shelf.Files(first), (std::vector<std::string>{"a.txt.gz", "b.txt.gz", "c.gz.1"}));
  // Two whole files and one piece were written before the prompt: disk 4.
  ASSERT_FALSE(rig.user.Texts().empty());
  EXPECT_EQ(rig.user.Texts()[0], DiskPrompt(texts::kReasonNextDisk, 4));
  // The piece of c.gz takes whatever room the two small archives left, down to the last byte.
  EXPECT_EQ(rig.shelf.Free(first), 0);
  EXPECT_EQ(rig.Lines()[0], WrittenLine(a, true, ""));
  EXPECT_EQ(rig.Lines()[1], WrittenLine(b, true, ""));
  EXPECT_EQ(rig.Lines()[2], WrittenLine(c, false, Pieces(1, 3)));
}

// After a file's last piece the next file goes onto the same floppy when it
// fits, or asks for a floppy when less than 1024 bytes are left.
TEST(WriteArchive, NextFileAfterTheLastPiece) {
  // `left` is the room remaining on the second floppy once big.gz.2 is written. It selects whether
  // small.gz joins that piece or goes to a third floppy.
  struct Case {
    int64_t left;
    std::vector<std::string> secondFloppy;
    std::vector<std::string> prompts;
  } cases[] = {
      {2000, {"big.gz.2", "small.gz"}, {DiskPrompt(texts::kReasonNextDisk, 2)}},
      {500, {"big.gz.2"}, {DiskPrompt(texts::kReasonNextDisk, 2), DiskPrompt(texts::kReasonDiskTooSmall, 3)}},
  };
  for (const Case& c : cases) {
    SpanRig rig;
    // Piece 1 carries 9992 bytes, piece 2 the rest plus its header.
    std::string big = rig.Source("big.gz", std::string(static_cast<size_t>(9992 + 10000 - c.left - 8), 'B'));
    // At 300 bytes this file would fit even into the 500 bytes left, so the second case shows that
    // the 1024-byte minimum decides, not the size of the file.
    std::string small = rig.Source("small.gz", std::string(300, 's'));
    rig.InsertBlank(10000);
    rig.user.blankCapacity = 10000;
    rig.Drop({big, small});
    SCOPED_TRACE(c.left);
    EXPECT_EQ(rig.shelf.Files(1), c.secondFloppy);
    EXPECT_EQ(rig.user.Texts(), c.prompts);
    EXPECT_EQ(rig.shelf.Holding("small.gz") >= 0, true);
    EXPECT_EQ(rig.Lines().back(), WrittenLine(small, false, ""));
  }
}

// The extension is recognised in capitals too: rapport.GZ keeps its name and bytes and gets no
// second ".gz".
TEST(WriteArchive, DroppedGzFilesAreWrittenUnchanged) {
  SpanRig rig;
  std::string gz = sim::MakeBytes(4000, 9, false);
  std::string upper = rig.Source("rapport.GZ", gz);
  std::string empty = rig.Source("vide.gz", "");
  int f = rig.InsertBlank();
  rig.Drop({upper, empty});
  EXPECT_EQ(rig.shelf.Files(f), std::vector<std::string>{"rapport.GZ"});
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(f, "rapport.GZ")), gz);
  // A 0-byte file is no archive: it is refused in red, never "ok" for nothing on the floppy.
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{WrittenLine(upper, false, ""),
                                                   empty + " " + texts::kSpanWriting +
                                                       kvtest::WithoutLineFeed(console::FormatText(
                                                           texts::kEmptyFileNotWritten, empty.c_str()))}));
  EXPECT_TRUE(rig.user.Boxes().empty());
}

// Piece 1 takes 11992 of the 20000 bytes, so a second floppy has to be asked for. Cancelling there
// keeps the piece already written and also gives up next.gz, which gets neither a file nor a line
// in the memo.
TEST(WriteArchive, CancelAtNextFloppyLeavesPieceOneAndStopsTheDrop) {
  SpanRig rig;
  std::string big = rig.Source("big.gz", std::string(20000, 'B'));
  std::string next = rig.Source("next.gz", std::string(100, 'n'));
  int f = rig.InsertBlank(12000);
  rig.user.At(1, kv::kIdCancel);
  rig.Drop({big, next});
  EXPECT_EQ(rig.shelf.Files(f), std::vector<std::string>{"big.gz.1"});
  EXPECT_EQ(rig.user.Texts(), std::vector<std::string>{DiskPrompt(texts::kReasonNextDisk, 2)});
  EXPECT_EQ(rig.AllText(), big + " " + texts::kSpanWriting + Pieces(1, 1) + texts::kSpanCancelled + "\n");
  EXPECT_EQ(rig.shelf.Holding("next.gz"), -1);
}

// The file has only 100 bytes, but a floppy with 1000 free is below the 1024-byte minimum and is
// refused before anything is written. The cancel then ends the whole drop, so b.gz is not tried.
TEST(WriteArchive, CancelAtARetryPromptStopsTheDrop) {
  SpanRig rig;
  std::string a = rig.Source("a.gz", std::string(100, 'a'));
  std::string b = rig.Source("b.gz", std::string(100, 'b'));
  rig.InsertBlank(1000);
  rig.user.At(1, kv::kIdCancel);
  rig.Drop({a, b});
  EXPECT_EQ(rig.user.Texts(), std::vector<std::string>{DiskPrompt(texts::kReasonDiskTooSmall, 1)});
  EXPECT_EQ(rig.AllText(), a + " " + texts::kSpanWriting + texts::kSpanCancelled + "\n");
  EXPECT_TRUE(rig.Snapshot().empty());
}

// Three files fail at different steps: absent.txt when compression opens it, absent.gz when the
// writer opens it, and the long name because its target path is too long. None of them may stop
// good.gz from being written.
TEST(WriteArchive, FailuresOfOneFileLetTheNextFollow) {
  SpanRig rig;
  std::string missing = sim::JoinPath(rig.sources, "absent.txt");
  std::string missingGz = sim::JoinPath(rig.sources, "absent.gz");
  std::string tooLong = sim::JoinPath(rig.sources, std::string(253, 'n'));
  std::string good = rig.Source("good.gz", std::string(100, 'g'));
  int f = rig.InsertBlank();
  rig.Drop({missing, missingGz, tooLong, good});
  EXPECT_EQ(rig.shelf.Files(f), std::vector<std::string>{"good.gz"});
  std::string text = rig.AllText();
  EXPECT_NE(text.find(missing + " Compression impossible d'ouvrir " + missing + " en lecture"), std::string::npos);
  EXPECT_NE(text.find(missingGz + " " + texts::kSpanWriting + texts::kCannotOpenFile), std::string::npos);
  // The target has 3 + 253 + 3 = 259 characters, over the limit of 255 that the message quotes.
  const std::string longTarget = "a:\\" + std::string(253, 'n') + ".gz";
  EXPECT_NE(text.find(console::FormatText(texts::kPathTooLongNothingWritten, 255, longTarget.c_str())),
            std::string::npos);
  EXPECT_EQ(rig.Lines().back(), WrittenLine(good, false, ""));
}

// Floppies of uneven size test both sides of the minimum: 1023 free bytes are refused, while 1024
// are accepted and filled completely with 1016 archive bytes behind the header.
TEST(WriteArchive, FloppyNeverHoldsMoreThanItsFreeSpace) {
  SpanRig rig;
  std::string gz = rig.Source("x.gz", sim::MakeBytes(50000, 4, false));
  rig.InsertBlank(7000);
  rig.user.nextBlanks = {1023, 1024, 30000};
  rig.user.blankCapacity = 9000;
  rig.Drop({gz});
  for (int i = 0; i < rig.shelf.Count(); ++i) EXPECT_LE(rig.shelf.Used(i), rig.shelf.Capacity(i)) << i;
  EXPECT_TRUE(rig.shelf.Files(1).empty());  // the 1023-byte floppy is refused
  EXPECT_EQ(rig.shelf.Used(2), 1024);
  EXPECT_EQ(rig.Lines().back().substr(rig.Lines().back().size() - 2), kvtest::Ok());
}

TEST(WorkArchive, TempThenTmpThenDriveC) {
  std::string temp, tmp;
  // The environment belongs to the whole process, so both variables are saved here and put back at
  // the end. The flags keep a variable that was not set from coming back as an empty one.
  bool hadTemp = kv::GetEnvironment("TEMP", temp), hadTmp = kv::GetEnvironment("TMP", tmp);
  struct Case {
    const char* temp;  // null: not set
    const char* tmp;
    const char* path;
  } cases[] = {{"x:\\t1", "x:\\t2", "x:\\t1\\kelvane.gz"},
               {nullptr, "x:\\t2", "x:\\t2\\kelvane.gz"},
               {nullptr, nullptr, "c:\\kelvane.gz"},
               // A variable set to an empty text counts as not set.
               {"", "x:\\t2", "x:\\t2\\kelvane.gz"},
               {"", "", "c:\\kelvane.gz"}};
  for (const Case& c : cases) {
    // Each case sets or removes both variables, otherwise values from the case before would carry
    // over.
    if (c.temp)
      sim::SetEnv("TEMP", c.temp);
    else
      sim::UnsetEnv("TEMP");
    if (c.tmp)
      sim::SetEnv("TMP", c.tmp);
    else
      sim::UnsetEnv("TMP");
    // A failed EXPECT lets the test go on to the restoring code below; an ASSERT would return
    // first and leave the changed variables to later tests.
    EXPECT_EQ(WorkArchivePath(), c.path);
  }
  if (hadTemp)
    sim::SetEnv("TEMP", temp);
  else
    sim::UnsetEnv("TEMP");
  if (hadTmp)
    sim::SetEnv("TMP", tmp);
  else
    sim::UnsetEnv("TMP");
}

}  // namespace
