// Reading span pieces back from simulated floppies: the reader, the read button and the dispatcher's read side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "span/dispatch.h"
#include "span/header.h"
#include "span/recovery_span.h"
#include "tests/support/span_rig.h"
#include "texts/codec.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::SpanRig;

namespace {

// The prompt for the floppy that holds `name`, given why it is asked for.
std::string Holding(const char* reason, const std::string& name) {
  return std::string(reason) + texts::kInsertDiskHoldingPrompt + name;
}

// A console text as its line shows it, without its line end.
std::string Line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// "<name> Lecture .1 .2 ": a series read up to piece `last`.
std::string Reading(const std::string& name, int last) {
  std::string line = FormatText(texts::kSpanReading, name.c_str());
  for (int n = 1; n <= last; ++n) line += FormatText(texts::kSpanPieceNumber, n);
  return line;
}

// "<name> Lecture .1 .2 Décompression ok": a series of `last` pieces read and restored.
std::string ReadLine(const std::string& name, int last) {
  return Reading(name, last) + texts::kSpanDecompression + Line(texts::kSpanOk);
}

// "<name> Lecture+décompression ok": a whole archive read and restored.
std::string WholeLine(const std::string& name) {
  return FormatText(texts::kReadAndDecompress, name.c_str()) + Line(texts::kSpanOk);
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (size_t i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string Piece(int64_t total, int64_t offset, const std::string& slice) {
  return Le32(static_cast<uint32_t>(total)) + Le32(static_cast<uint32_t>(offset)) + slice;
}

// A real gzip stream of `data`, made by the program's compressor.
std::string Gzip(SpanRig& rig, const std::string& data) {
  std::string raw = rig.tmp / "raw", gz = rig.tmp / "raw.gz";
  sim::WriteBytes(raw, data);
  EXPECT_TRUE(CompressFile("gzip", raw.c_str(), gz.c_str(), nullptr));
  return sim::ReadBytes(gz);
}

// Puts the archive `gz` as pieces `name`.1, .2, ... of the given slice
// lengths (the last one takes the rest) onto the given floppies.
void PutSeries(SpanRig& rig, const std::string& name, const std::string& gz, const std::vector<int>& floppies,
               const std::vector<size_t>& slices) {
  size_t offset = 0;
  for (size_t i = 0; i < floppies.size(); ++i) {
    size_t len = i < slices.size() ? slices[i] : gz.size() - offset;
    sim::WriteBytes(rig.shelf.PathOn(floppies[i], name + "." + std::to_string(i + 1)),
                    Piece(static_cast<int64_t>(gz.size()), static_cast<int64_t>(offset), gz.substr(offset, len)));
    offset += len;
  }
}

TEST(ReadSeries, ExampleSetReadsBackWithAPromptPerPiece) {
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  auto before = rig.Snapshot();
  rig.memo.Clear();
  rig.shelf.Insert(set.floppies[0]);
  size_t boxes = rig.user.Boxes().size();
  rig.ReadButton();
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "lettre.txt")), set.original);
  EXPECT_EQ(sim::ReadBytes(rig.work), sim::ReadBytes(set.gz));
  EXPECT_EQ(rig.AllText(), ReadLine("a:\\lettre.txt.gz", 3) + "\n");
  std::vector<std::string> all = rig.user.Texts();
  std::vector<std::string> texts(all.begin() + static_cast<long>(boxes), all.end());
  EXPECT_EQ(texts, (std::vector<std::string>{Holding(texts::kReasonNextFile, "a:\\lettre.txt.gz.2"),
                                             Holding(texts::kReasonNextFile, "a:\\lettre.txt.gz.3")}));
  EXPECT_EQ(rig.Snapshot(), before);
}

TEST(ReadSeries, MissingPieceIsAskedForByNameAndTheSeriesGoesOn) {
  SpanRig rig;
  std::string data = sim::MakeBytes(30000, 21, false);
  std::string gz = Gzip(rig, data);
  int one = rig.shelf.AddBlank(100000), two = rig.shelf.AddBlank(100000);
  PutSeries(rig, "x.gz", gz, {one, two}, {10000});
  rig.shelf.Insert(one);
  // The user presses OK at "Prochain fichier" without changing floppies.
  rig.user.At(1, kv::kIdOk);
  rig.Drop({"a:\\x.gz.1"});
  EXPECT_EQ(rig.user.Texts(), (std::vector<std::string>{Holding(texts::kReasonNextFile, "a:\\x.gz.2"),
                                                        Holding(texts::kReasonFileNotFound, "a:\\x.gz.2")}));
  EXPECT_EQ(rig.AllText(), Reading("a:\\x.gz", 2) + FormatText(texts::kSpanPieceNumber, 2) + texts::kSpanDecompression +
                               texts::kSpanOk);
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "x")), data);
}

TEST(ReadSeries, NextPieceOnTheSameFloppyStillAsks) {
  SpanRig rig;
  std::string data = sim::MakeBytes(20000, 22, true);
  std::string gz = Gzip(rig, data);
  int f = rig.InsertBlank();
  PutSeries(rig, "x.gz", gz, {f, f}, {gz.size() / 2});
  rig.Drop({"a:\\x.gz.1"});
  EXPECT_EQ(rig.user.Texts(), std::vector<std::string>{Holding(texts::kReasonNextFile, "a:\\x.gz.2")});
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "x")), data);
}

// Cancel at either reader prompt ends the reading: nothing decompressed, no "ok".
TEST(ReadSeries, CancelAtEitherPromptEndsTheReading) {
  struct Case {
    bool secondPieceThere;
    const char* reason;
    int piecesShown;
  } cases[] = {{true, texts::kReasonNextFile, 1}, {false, texts::kReasonFileNotFound, 2}};
  for (const Case& c : cases) {
    SpanRig rig;
    std::string gz = Gzip(rig, sim::MakeBytes(20000, 23, false));
    int f = rig.InsertBlank();
    if (c.secondPieceThere)
      PutSeries(rig, "x.gz", gz, {f, f}, {5000});
    else
      sim::WriteBytes(rig.shelf.PathOn(f, "x.gz.1"), Piece(static_cast<int64_t>(gz.size()), 0, gz.substr(0, 5000)));
    int cancelAt = c.secondPieceThere ? 1 : 2;
    rig.user.At(cancelAt, kv::kIdCancel);
    if (!c.secondPieceThere) rig.user.At(1, kv::kIdOk);
    auto before = rig.Snapshot();
    rig.Drop({"a:\\x.gz.1"});
    // The prompt cancelled, then the question whether that floppy is lost, answered No.
    ASSERT_GE(rig.user.Boxes().size(), 2u);
    EXPECT_EQ(rig.user.Texts()[rig.user.Texts().size() - 2], Holding(c.reason, "a:\\x.gz.2"));
    EXPECT_EQ(rig.user.Boxes().back().caption, texts::kLostFloppyCaption);
    EXPECT_EQ(rig.user.Boxes().back().answer, kv::kIdNo);
    EXPECT_EQ(rig.AllText(), Reading("a:\\x.gz", c.piecesShown) + texts::kSpanCancelled + "\n");
    EXPECT_FALSE(sim::FileExists(sim::JoinPath(rig.dest, "x")));
    EXPECT_EQ(rig.Snapshot(), before);
  }
}

struct DamagedCase {
  const char* what;
  std::string piece;
};

class DamagedFirstPiece : public ::testing::TestWithParam<DamagedCase> {};

// A header no writer can have made is refused with the reader's own line
// once the user says that floppy is not lost: nothing is copied, nothing
// decompressed, the floppy is left as it was.
TEST_P(DamagedFirstPiece, IsRefusedWithoutCopying) {
  SpanRig rig;
  int f = rig.InsertBlank();
  sim::WriteBytes(rig.shelf.PathOn(f, "x.gz.1"), GetParam().piece);
  auto before = rig.Snapshot();
  rig.Drop({"a:\\x.gz.1"});
  EXPECT_EQ(rig.AllText(), "a:\\x.gz Lecture .1 " + FormatText(texts::kReadCannotReadFile, "a:\\x.gz.1"));
  ASSERT_EQ(rig.user.Boxes().size(), 1u);
  EXPECT_EQ(rig.user.Boxes()[0].caption, texts::kLostFloppyCaption);
  EXPECT_EQ(rig.user.Boxes()[0].answer, kv::kIdNo);
  EXPECT_EQ(sim::FileSize(rig.work), 0);
  EXPECT_FALSE(sim::FileExists(sim::JoinPath(rig.dest, "x")));
  EXPECT_EQ(rig.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFirstPiece,
    ::testing::Values(DamagedCase{"empty", ""}, DamagedCase{"five_bytes", std::string(5, 'x')},
                      DamagedCase{"total_only", Le32(100)}, DamagedCase{"negative_total", Piece(-1, 0, "abc")},
                      DamagedCase{"zero_total", Piece(0, 0, "abc")},
                      DamagedCase{"negative_offset", Piece(100, -8, "abc")},
                      DamagedCase{"offset_at_total", Piece(100, 100, "abc")},
                      DamagedCase{"offset_near_2GiB", Piece(2147483647, 2147483640, std::string(100, 'z'))},
                      DamagedCase{"slice_past_total", Piece(50, 0, std::string(60, 'z'))},
                      DamagedCase{"slice_one_byte_past_total", Piece(50, 0, std::string(51, 'z'))}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.what); });

TEST(ReadSeries, ForeignBytesFailInTheCodecWithoutOk) {
  SpanRig rig;
  int f = rig.InsertBlank();
  sim::WriteBytes(rig.shelf.PathOn(f, "x.gz.1"), Piece(1000, 0, sim::MakeBytes(1000, 5, false)));
  rig.Drop({"a:\\x.gz.1"});
  std::string text = rig.AllText();
  EXPECT_EQ(text.rfind(Reading("a:\\x.gz", 1) + texts::kSpanDecompression, 0), 0u) << text;
  EXPECT_EQ(text.find(texts::kSpanOk), std::string::npos);
}

TEST(ReadSeries, WorkArchiveThatCannotBeCreated) {
  SpanRig rig;
  int f = rig.InsertBlank();
  sim::WriteBytes(rig.shelf.PathOn(f, "x.gz.1"), Piece(3, 0, "abc"));
  std::string work = sim::JoinPath(rig.tmp / "missing", "kelvane.gz");
  TStringList files;
  files.Add("a:\\x.gz.1");
  FilesDropped(files, false, rig.dest.c_str(), work.c_str());
  EXPECT_EQ(rig.AllText(), std::string("a:\\x.gz Lecture ") + texts::kReadNoTempFile);
}

TEST(ReadButton, NothingOnTheFloppyOrNoFloppy) {
  for (bool floppy : {true, false}) {
    SpanRig rig;
    if (floppy) rig.InsertBlank();
    rig.ReadButton();
    ASSERT_EQ(rig.user.Boxes().size(), 1u);
    const sim::BoxRecord& b = rig.user.Boxes()[0];
    EXPECT_EQ(b.text, texts::kNoFileFound);
    EXPECT_EQ(b.caption, texts::kEndOfOperation);
    EXPECT_EQ(b.icon, unsigned(kv::kMbIconWarning));
    EXPECT_EQ(b.buttons, unsigned(kv::kMbOkCancel));
    EXPECT_TRUE(rig.Lines().empty());
  }
}

TEST(ReadButton, WholeArchiveAtOnceThenTheSeriesFromPieceOne) {
  SpanRig rig;
  std::string lettre = sim::MakeBytes(3000, 31, true), autre = sim::MakeBytes(9000, 32, false);
  int f = rig.InsertBlank();
  sim::WriteBytes(rig.shelf.PathOn(f, "lettre.txt.gz"), Gzip(rig, lettre));
  PutSeries(rig, "autre.doc.gz", Gzip(rig, autre), {f, f}, {4000});
  rig.shelf.Block(f, "dossier.gz");  // a folder is not listed
  rig.ReadButton();
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{WholeLine("a:\\lettre.txt.gz"), ReadLine("a:\\autre.doc.gz", 2)}));
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "lettre.txt")), lettre);
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "autre.doc")), autre);
}

// Every series found is read, in the order of the list, after the whole
// archives: none is left aside without a word.
TEST(DropFromFloppy, EverySeriesIsReadAfterTheWholeArchives) {
  SpanRig rig;
  std::string a = sim::MakeBytes(2000, 41, true), b = sim::MakeBytes(2000, 42, true);
  std::string c = sim::MakeBytes(2000, 43, true);
  int f = rig.InsertBlank();
  PutSeries(rig, "a.gz", Gzip(rig, a), {f}, {});
  PutSeries(rig, "b.gz", Gzip(rig, b), {f}, {});
  sim::WriteBytes(rig.shelf.PathOn(f, "c.gz"), Gzip(rig, c));
  rig.Drop({"a:\\a.gz.1", "a:\\b.gz.1", "a:\\b.gz.2", "A:\\c.gz"});
  EXPECT_EQ(rig.Lines(),
            (std::vector<std::string>{WholeLine("A:\\c.gz"), ReadLine("a:\\a.gz", 1), ReadLine("a:\\b.gz", 1)}));
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "a")), a);
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "b")), b);
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "c")), c);
  EXPECT_TRUE(rig.user.Boxes().empty());
}

// A whole archive and a series of the same name on one floppy: the file
// restored first is never overwritten by the other in the same reading.
TEST(DropFromFloppy, AFileJustRestoredIsNeverOverwrittenInTheSameReading) {
  SpanRig rig;
  std::string newer = sim::MakeBytes(3000, 44, true), older = sim::MakeBytes(9000, 45, true);
  int f = rig.InsertBlank();
  sim::WriteBytes(rig.shelf.PathOn(f, "rapport.doc.gz"), Gzip(rig, newer));
  PutSeries(rig, "rapport.doc.gz", Gzip(rig, older), {f}, {});
  rig.ReadButton();
  std::string target = sim::JoinPath(rig.dest, "rapport.doc");
  EXPECT_EQ(rig.Lines(),
            (std::vector<std::string>{
                WholeLine("a:\\rapport.doc.gz"),
                FormatText(texts::kSpanReading, "a:\\rapport.doc.gz") +
                    Line(FormatText(texts::kAlreadyRestoredInThisRead, (rig.dest + "\\rapport.doc").c_str(),
                                    "a:\\rapport.doc.gz", "a:\\rapport.doc.gz.1"))}));
  EXPECT_EQ(sim::ReadBytes(target), newer);
}

// Two series whose first pieces are on floppy 1: after the first, floppy 1
// is asked for again by the next series' first piece; a Cancel there names
// each series left aside.
TEST(DropFromFloppy, EachSeriesAsksForItsOwnFloppies) {
  for (int answer : {kv::kIdOk, kv::kIdCancel}) {
    SCOPED_TRACE(answer);
    SpanRig rig;
    std::string a = sim::MakeBytes(20000, 46, false), b = sim::MakeBytes(20000, 47, false);
    int one = rig.shelf.AddBlank(kvtest::kFloppy), two = rig.shelf.AddBlank(kvtest::kFloppy);
    std::string gzA = Gzip(rig, a), gzB = Gzip(rig, b);
    PutSeries(rig, "a.gz", gzA, {one, two}, {10000});
    PutSeries(rig, "b.gz", gzB, {one, two}, {10000});
    rig.shelf.Insert(one);
    rig.user.At(2, answer, [&] { rig.shelf.Insert(one); });
    TStringList files;
    files.Add("a:\\a.gz.1");
    files.Add("a:\\b.gz.1");
    FilesDropped(files, false, rig.dest.c_str(), rig.work.c_str());
    ASSERT_GE(rig.user.Texts().size(), 2u);
    EXPECT_EQ(rig.user.Texts()[1], Holding(texts::kReasonNextSeries, "a:\\b.gz.1"));
    EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "a")), a);
    if (answer == kv::kIdOk) {
      EXPECT_EQ(rig.Lines(), (std::vector<std::string>{ReadLine("a:\\a.gz", 2), ReadLine("a:\\b.gz", 2)}));
      EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "b")), b);
    } else {
      EXPECT_EQ(rig.Lines(), (std::vector<std::string>{ReadLine("a:\\a.gz", 2),
                                                       Line(FormatText(texts::kSeriesReadCancelled, "a:\\b.gz"))}));
    }
  }
}

// The destination is used as typed; a series in a folder of the floppy
// keeps that folder below the destination.
TEST(DropFromFloppy, DestinationNames) {
  struct Case {
    const char* what;
    std::string destSuffix;
    const char* dropped;
    bool makeSub;
    const char* restored;  // below the destination folder, or null when it must fail
  } cases[] = {
      {"trailing_backslash", "\\", "a:\\l.txt.gz.1", false, "l.txt"},
      {"subfolder_present", "", "A:\\archives\\l.txt.gz.1", true, "archives/l.txt"},
      {"subfolder_missing", "", "A:\\archives\\l.txt.gz.1", false, nullptr},
      {"missing_destination", "-absent", "a:\\l.txt.gz.1", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanRig rig;
    std::string data = sim::MakeBytes(3000, 51, true);
    int f = rig.InsertBlank();
    sim::MakeDirs(rig.shelf.PathOn(f, "archives"));
    std::string dropped = c.dropped;
    std::string onFloppy = dropped.find("archives") != std::string::npos ? "archives/l.txt.gz.1" : "l.txt.gz.1";
    std::string gz = Gzip(rig, data);
    sim::WriteBytes(rig.shelf.PathOn(f, onFloppy), Piece(static_cast<int64_t>(gz.size()), 0, gz));
    if (c.makeSub) sim::MakeDirs(sim::JoinPath(rig.dest, "archives"));
    std::string dest = rig.dest + c.destSuffix;
    TStringList files;
    files.Add(dropped);
    FilesDropped(files, false, dest.c_str(), rig.work.c_str());
    std::string text = rig.AllText();
    if (c.restored) {
      EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, c.restored)), data);
      EXPECT_NE(text.find(std::string(texts::kSpanDecompression) + texts::kSpanOk), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("ok\n"), std::string::npos) << text;
      // A destination folder that does not exist is found before the floppy is read.
      std::string said = std::string(c.what) == "missing_destination"
                             ? "le dossier " + dest + " n'existe pas : rien n'est lu"
                             : "impossible d'ouvrir " + dest + "\\";
      EXPECT_NE(text.find(said), std::string::npos) << text;
    }
  }
}

TEST(DropFromFloppy, TrailingBackslashGivesTwoBackslashesInTheName) {
  SpanRig rig;
  int f = rig.InsertBlank();
  sim::WriteBytes(rig.shelf.PathOn(f, "l.txt.gz"), "broken");
  std::string dest = rig.dest + "\\";
  TStringList files;
  files.Add("a:\\l.txt.gz");
  FilesDropped(files, false, dest.c_str(), rig.work.c_str());
  // The name comes out with its two backslashes in the line that says nothing was restored.
  EXPECT_NE(rig.AllText().find(FormatText(texts::kCodecNothingRestored, (rig.dest + "\\\\l.txt").c_str())),
            std::string::npos)
      << rig.AllText();
}

// A read into a folder that does not exist asks first, before any floppy is
// read: OK makes it (with the folders above it), Cancel reads nothing.
TEST(DropFromFloppy, MissingDestinationIsOfferedBeforeAnyFloppyIsRead) {
  for (int answer : {kv::kIdOk, kv::kIdCancel}) {
    SCOPED_TRACE(answer);
    SpanRig rig;
    std::string data = sim::MakeBytes(30000, 52, true);
    std::string gz = Gzip(rig, data);
    int one = rig.shelf.AddBlank(kvtest::kFloppy), two = rig.shelf.AddBlank(kvtest::kFloppy);
    PutSeries(rig, "l.txt.gz", gz, {one, two}, {gz.size() / 2});
    rig.shelf.Insert(one);
    std::string dest = sim::JoinPath(sim::JoinPath(rig.dest, "neuf"), "sous");
    rig.user.At(1, answer);
    TStringList files;
    files.Add("a:\\l.txt.gz.1");
    FilesDropped(files, false, dest.c_str(), rig.work.c_str());
    ASSERT_GE(rig.user.Boxes().size(), 1u);
    EXPECT_EQ(rig.user.Boxes()[0].text, texts::kCreateFolderAskStart + dest + texts::kCreateFolderAskEnd);
    EXPECT_EQ(rig.user.Boxes()[0].buttons, kv::kMbOkCancel);
    if (answer == kv::kIdOk) {
      EXPECT_EQ(sim::ReadBytes(sim::JoinPath(dest, "l.txt")), data);
      EXPECT_EQ(rig.Lines(), std::vector<std::string>{ReadLine("a:\\l.txt.gz", 2)});
    } else {
      EXPECT_EQ(rig.user.Boxes().size(), 1u);  // no floppy asked for
      EXPECT_FALSE(sim::FileExists(dest));
      EXPECT_EQ(rig.Lines(),
                std::vector<std::string>{Line(FormatText(texts::kFolderMissingNothingRead, dest.c_str()))});
      EXPECT_LE(sim::FileSize(rig.work), 0);  // nothing copied from a floppy
    }
  }
}

TEST(ReadSeries, NamesTooLongForTheBuffersAreRefused) {
  SpanRig rig;
  int f = rig.InsertBlank();
  std::string longDest = rig.dest + "\\" + std::string(250, 'd');
  sim::WriteBytes(rig.shelf.PathOn(f, "x.gz.1"), Piece(3, 0, "abc"));
  TStringList files;
  files.Add("a:\\x.gz.1");
  FilesDropped(files, false, longDest.c_str(), rig.work.c_str());
  EXPECT_NE(rig.AllText().find("chemin trop long"), std::string::npos);
  EXPECT_EQ(rig.AllText().find(texts::kSpanDecompression), std::string::npos);
}

// ---------------------------------------------------------------------------
// A set with a hole, or with a piece of another archive, is refused at that
// piece; overlaps of the same bytes are read.

TEST(ReadSeries, HoleBetweenPiecesIsRefusedAtThatPiece) {
  SpanRig rig;
  std::string gz = Gzip(rig, sim::MakeBytes(30000, 61, false));
  const int64_t total = static_cast<int64_t>(gz.size());
  int one = rig.shelf.AddBlank(100000), two = rig.shelf.AddBlank(100000), three = rig.shelf.AddBlank(100000);
  // Piece 2 gave 8000 bytes from 10000 on; piece 3 starts at 20000: bytes 18000 to 19999 are on no floppy.
  sim::WriteBytes(rig.shelf.PathOn(one, "x.gz.1"), Piece(total, 0, gz.substr(0, 10000)));
  sim::WriteBytes(rig.shelf.PathOn(two, "x.gz.2"), Piece(total, 10000, gz.substr(10000, 8000)));
  sim::WriteBytes(rig.shelf.PathOn(three, "x.gz.3"), Piece(total, 20000, gz.substr(20000)));
  std::string old = "le fichier d'avant";
  sim::WriteBytes(sim::JoinPath(rig.dest, "x"), old);
  rig.shelf.Insert(one);
  auto before = rig.Snapshot();
  rig.Drop({"a:\\x.gz.1"});
  // The short piece is named: floppy 2's, not floppy 3's.
  EXPECT_EQ(rig.AllText(), "a:\\x.gz Lecture .1 .2 .3 " +
                               FormatText(texts::kReadPieceGap, "a:\\x.gz.2", 2, 18000LL, "a:\\x.gz.3", 3, 20000LL));
  // Then the question whether floppy 2 is lost, answered No.
  ASSERT_GE(rig.user.Texts().size(), 2u);
  EXPECT_EQ(rig.user.Texts()[rig.user.Texts().size() - 2],
            Holding(FormatText(texts::kReadLooksIncomplete, "a:\\x.gz.2", 2).c_str(), "a:\\x.gz.3"));
  EXPECT_EQ(rig.user.Boxes().back().caption, texts::kLostFloppyCaption);
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "x")), old);
  EXPECT_EQ(rig.Snapshot(), before);
  EXPECT_LE(sim::FileSize(rig.work), 18000);
}

TEST(ReadSeries, PiecesThatDoNotJoinAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // x.gz.1, x.gz.2, ... all on one floppy
    std::string console;
  } cases[] = {
      // One crafted piece 1 whose slice lies near 2 GiB: nothing is copied, no huge work archive.
      {"first_piece_not_at_zero",
       {Piece(2147483647, 2147483000, std::string(647, 'z'))},
       "a:\\x.gz Lecture .1 " + FormatText(texts::kReadFirstPieceNotAtStart, "a:\\x.gz.1", 2147483000LL)},
      {"hole_after_piece_one",
       {Piece(3000, 0, std::string(1000, 'a')), Piece(3000, 1001, std::string(1999, 'b'))},
       "a:\\x.gz Lecture .1 .2 " + FormatText(texts::kReadPieceGap, "a:\\x.gz.1", 1, 1000LL, "a:\\x.gz.2", 2, 1001LL)},
      {"empty_piece_then_hole",
       {Piece(3000, 0, ""), Piece(3000, 5, std::string(2995, 'b'))},
       "a:\\x.gz Lecture .1 .2 " + FormatText(texts::kReadPieceGap, "a:\\x.gz.1", 1, 0LL, "a:\\x.gz.2", 2, 5LL)},
      // Found by fuzzing a real three-piece set: its middle piece cut short.
      {"middle_piece_cut_short",
       {Piece(3000, 0, std::string(1000, 'a')), Piece(3000, 1000, std::string(500, 'b')),
        Piece(3000, 2000, std::string(1000, 'c'))},
       "a:\\x.gz Lecture .1 .2 .3 " +
           FormatText(texts::kReadPieceGap, "a:\\x.gz.2", 2, 1500LL, "a:\\x.gz.3", 3, 2000LL)},
      {"piece_of_another_archive",
       {Piece(3000, 0, std::string(1000, 'a')), Piece(4000, 1000, std::string(2000, 'b'))},
       "a:\\x.gz Lecture .1 .2 " + FormatText(texts::kReadOtherArchive, "a:\\x.gz.2", 2, 4000LL, 3000LL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanRig rig;
    int f = rig.InsertBlank();
    for (size_t i = 0; i < c.pieces.size(); ++i)
      sim::WriteBytes(rig.shelf.PathOn(f, "x.gz." + std::to_string(i + 1)), c.pieces[i]);
    rig.Drop({"a:\\x.gz.1"});
    EXPECT_EQ(rig.AllText(), c.console);
    EXPECT_LE(sim::FileSize(rig.work), 3000);
    EXPECT_FALSE(sim::FileExists(sim::JoinPath(rig.dest, "x")));
  }
}

TEST(ReadSeries, OverlapsOfTheSameBytesAreRead) {
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, size_t>> slices;  // offset, length of each piece
  } cases[] = {
      {"second_starts_inside_the_first", {{0, 12000}, {9000, 0}}},
      {"replacement_carries_more", {{0, 8000}, {8000, 9000}, {15000, 0}}},
      {"third_inside_what_was_read", {{0, 8000}, {8000, 9000}, {10000, 3000}, {13000, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanRig rig;
    std::string data = sim::MakeBytes(40000, 62, false);
    std::string gz = Gzip(rig, data);
    int f = rig.InsertBlank();
    for (size_t i = 0; i < c.slices.size(); ++i) {
      size_t at = c.slices[i].first, len = c.slices[i].second ? c.slices[i].second : gz.size() - at;
      sim::WriteBytes(rig.shelf.PathOn(f, "x.gz." + std::to_string(i + 1)),
                      Piece(static_cast<int64_t>(gz.size()), static_cast<int64_t>(at), gz.substr(at, len)));
    }
    rig.Drop({"a:\\x.gz.1"});
    EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "x")), data);
    EXPECT_NE(rig.AllText().find(std::string(texts::kSpanDecompression) + texts::kSpanOk), std::string::npos)
        << rig.AllText();
  }
}

TEST(PieceJoin, Table) {
  struct Case {
    int64_t setTotal, covered, total, offset;
    SpanJoin join;
  } cases[] = {
      {-1, 0, 100, 0, SpanJoin::kJoins},          {-1, 0, 100, 1, SpanJoin::kGap},
      {100, 40, 100, 40, SpanJoin::kJoins},       {100, 40, 100, 10, SpanJoin::kJoins},
      {100, 40, 100, 41, SpanJoin::kGap},         {100, 40, 101, 40, SpanJoin::kOtherArchive},
      {100, 40, 99, 60, SpanJoin::kOtherArchive},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinOfPiece(c.setTotal, c.covered, c.total, c.offset), c.join)
        << c.setTotal << " " << c.covered << " " << c.total << " " << c.offset;
}

// ---------------------------------------------------------------------------
// A failed read never harms a file already in the destination folder.

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReadSeries, DamagedSetKeepsTheFileAlreadyRestored) {
  struct Case {
    const char* what;
    bool series;       // a series of two pieces, else a whole ".gz"
    size_t damagedAt;  // position in the stream of the byte changed
  } cases[] = {{"series_crc", true, 0}, {"series_trailer", true, 1}, {"whole_gz", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanRig rig;
    std::string data = sim::MakeBytes(60000, 63, false);
    std::string gz = Gzip(rig, data);
    // A byte of the stored data (or of the trailer) changed on the floppy.
    size_t at = c.damagedAt ? gz.size() - 3 : gz.size() / 2;
    gz[at] = static_cast<char>(gz[at] ^ 0x10);
    int f = rig.InsertBlank();
    if (c.series)
      PutSeries(rig, "x.gz", gz, {f, f}, {gz.size() / 3});
    else
      sim::WriteBytes(rig.shelf.PathOn(f, "x.gz"), gz);
    const std::string old = "version d'hier";
    std::string restored = sim::JoinPath(rig.dest, "x");
    sim::WriteBytes(restored, old);
    rig.ReadButton();
    EXPECT_EQ(sim::ReadBytes(restored), old);
    EXPECT_EQ(NamesIn(rig.dest), std::vector<std::string>{"x"});
    std::string text = rig.AllText();
    EXPECT_EQ(text.find("ok\n"), std::string::npos) << text;
    ASSERT_FALSE(rig.Lines().empty());
    EXPECT_EQ(rig.Lines().back(), Line(FormatText(texts::kCodecNothingRestored, (rig.dest + "\\x").c_str())));
    EXPECT_FALSE(ConsoleOut.LineOpen());
  }
}

TEST(ReadSeries, SoundSetReplacesTheFileAlreadyThere) {
  SpanRig rig;
  std::string data = sim::MakeBytes(50000, 64, true);
  std::string gz = Gzip(rig, data);
  int f = rig.InsertBlank();
  PutSeries(rig, "x.gz", gz, {f, f}, {gz.size() / 2});
  std::string restored = sim::JoinPath(rig.dest, "x");
  sim::WriteBytes(restored, std::string(200000, 'o'));
  rig.Drop({"a:\\x.gz.1"});
  EXPECT_EQ(sim::ReadBytes(restored), data);
  EXPECT_EQ(NamesIn(rig.dest), std::vector<std::string>{"x"});
}

// ---------------------------------------------------------------------------
// Every line is closed: after a Cancel the next operation starts on its own line.

TEST(ConsoleLines, CancelledWriteThenTheSeriesOnItsOwnLine) {
  SpanRig rig;
  std::string data = sim::MakeBytes(3000, 65, true);
  std::string gz = Gzip(rig, data);
  int f = rig.InsertBlank(12000);
  sim::WriteBytes(rig.shelf.PathOn(f, "x.gz.1"), Piece(static_cast<int64_t>(gz.size()), 0, gz));
  std::string big = rig.Source("big.gz", std::string(20000, 'B'));
  rig.user.At(1, kv::kIdCancel);  // "Prochaine disquette" after big.gz.1
  rig.Drop({"a:\\x.gz.1", big});
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{big + " " + texts::kSpanWriting +
                                                       FormatText(texts::kSpanPieceNumber, 1) + texts::kSpanCancelled,
                                                   ReadLine("a:\\x.gz", 1)}));
  EXPECT_FALSE(ConsoleOut.LineOpen());
}

}  // namespace
