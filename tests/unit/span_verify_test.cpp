// Verifying sets on simulated floppies: intact sets, damaged floppies named, the original file, nothing written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/file.h"
#include "span/verify.h"
#include "tests/support/span_rig.h"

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
  EXPECT_EQ(kvtest::ReadBytes(rig.work), work);
  EXPECT_FALSE(kvtest::FileExists(VerifyScratchPath(rig.work.c_str())));
}

TEST(Verify, IntactExampleSetIsReportedIntactAndNothingIsWritten) {
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  auto before = rig.Snapshot();
  std::string work = kvtest::ReadBytes(rig.work);
  size_t boxes = rig.user.Boxes().size();
  EXPECT_EQ(Verify(rig, set.floppies[0]), kSetIntact);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{
                             "a:\\lettre.txt.gz Vérification .1 .2 .3 ",
                             "disquette 1 : a:\\lettre.txt.gz.1 bonne",
                             "disquette 2 : a:\\lettre.txt.gz.2 bonne",
                             "disquette 3 : a:\\lettre.txt.gz.3 bonne",
                             "Série intacte : 3 disquettes, 3000000 octets",
                         }));
  std::vector<std::string> all = rig.user.Texts();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(boxes), all.end()),
            (std::vector<std::string>{"Prochain fichier ,insérer la disquette contenant a:\\lettre.txt.gz.2",
                                      "Prochain fichier ,insérer la disquette contenant a:\\lettre.txt.gz.3"}));
  ExpectNothingWritten(rig, before, work);
  // Against the original (the ".gz" that was written) as well.
  EXPECT_EQ(Verify(rig, set.floppies[0], set.gz.c_str()), kSetIntact);
  EXPECT_EQ(rig.Lines().back(), "Série intacte : 3 disquettes, 3000000 octets");
  ExpectNothingWritten(rig, before, work);
}

struct Damage {
  const char* what;
  bool compressible;  // text-like data decodes into dynamic blocks; noise into stored ones
  bool original;      // verified against the original file
  // What the damage does to the piece file (its content in, out).
  std::string (*harm)(const std::string& piece);
  // When true, floppy 2 must be named; otherwise it may be named, or the
  // damage put on an unknown floppy, but no other floppy is named.
  bool mustName;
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

class VerifyDamage : public ::testing::TestWithParam<Damage> {};

// A three-floppy set whose second floppy is damaged.
TEST_P(VerifyDamage, NamesTheSecondFloppyOrSaysItDoesNotKnow) {
  const Damage& d = GetParam();
  SpanRig rig;
  int64_t capacity = d.compressible ? 60000 : 200000;
  std::string data = d.compressible ? kvtest::MakeBytes(1400000, 5, true) : kvtest::MakeBytes(500000, 5, false);
  Written w = WriteSet(rig, data, capacity);
  ASSERT_EQ(w.floppies.size(), 3u) << kvtest::FileSize(rig.work);
  std::string piece = rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2");
  std::string harmed = d.harm(kvtest::ReadBytes(piece));
  if (d.harm == Remove)
    std::remove(piece.c_str());
  else
    kvtest::WriteBytes(piece, harmed);
  auto before = rig.Snapshot();
  std::string work = kvtest::ReadBytes(rig.work);

  EXPECT_EQ(Verify(rig, w.floppies[0], d.original ? w.source.c_str() : nullptr), kSetDamaged);
  std::map<int, std::string> lines = FloppyLines(rig);
  std::string summary = rig.Lines().back();
  SCOPED_TRACE(summary);
  ASSERT_TRUE(lines.count(2)) << d.what;
  for (int n : {1, 3})
    if (lines.count(n)) {
      EXPECT_TRUE(Has(lines[n], " bonne") || Has(lines[n], "non confirmées")) << lines[n];
      EXPECT_FALSE(Has(summary, "disquette " + std::to_string(n))) << d.what;
    }
  bool named = Has(summary, "remplacer la disquette 2 (cocher \"Remplacer une disquette\"");
  if (d.mustName || d.original) {
    EXPECT_TRUE(named) << d.what;
  } else {
    EXPECT_TRUE(named || Has(summary, "disquette inconnue") || Has(summary, "sur la disquette 1 ou la disquette 2") ||
                Has(summary, "sur la disquette 2 ou la disquette 3"))
        << d.what;
  }
  if (d.original) {
    EXPECT_TRUE(Has(lines[1], " bonne"));
    EXPECT_TRUE(Has(lines[3], " bonne"));
  }
  ExpectNothingWritten(rig, before, work);
}

INSTANTIATE_TEST_SUITE_P(SecondFloppy, VerifyDamage,
                         ::testing::Values(Damage{"cut short", false, false, CutShort, true},
                                           Damage{"missing", false, false, Remove, true},
                                           Damage{"4 KB overwritten", false, false, Overwrite4K, false},
                                           Damage{"4 KB overwritten, compressible", true, false, Overwrite4K, false},
                                           Damage{"flipped byte", false, false, FlipByte, false},
                                           Damage{"flipped byte, compressible", true, false, FlipByte, false},
                                           Damage{"cut short, original", false, true, CutShort, true},
                                           Damage{"missing, original", false, true, Remove, true},
                                           Damage{"4 KB overwritten, original", true, true, Overwrite4K, true},
                                           Damage{"flipped byte, original", false, true, FlipByte, true},
                                           Damage{"flipped byte, compressible, original", true, true, FlipByte, true}));

TEST(Verify, FlippedByteInStoredDataIsOnAnUnknownFloppyWithoutTheOriginal) {
  SpanRig rig;
  Written w = WriteSet(rig, kvtest::MakeBytes(500000, 9, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  std::string piece = rig.shelf.PathOn(w.floppies[1], "plan.dwg.gz.2");
  kvtest::WriteBytes(piece, FlipByte(kvtest::ReadBytes(piece)));
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_EQ(rig.Lines().back(),
            "Série endommagée sur une disquette inconnue (erreur de CRC) : vérifier avec le fichier d'origine pour la "
            "nommer");
  for (auto& [n, line] : FloppyLines(rig)) EXPECT_TRUE(Has(line, "lisible, données non confirmées")) << line;
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  EXPECT_EQ(FloppyLines(rig)[2],
            "disquette 2 : a:\\plan.dwg.gz.2 données endommagées (données différentes du fichier d'origine à partir "
            "de l'octet " +
                std::to_string(199992 + 200000 / 3 - 8) + " de l'archive)");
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

TEST(Verify, HoleLeftByATooSmallReplacementFloppyIsNamed) {
  SpanRig rig;
  Written w = WriteSet(rig, kvtest::MakeBytes(500000, 11, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  ReplaceSecondFloppy(rig, w, 150000);  // a replacement with less room
  ASSERT_TRUE(kvtest::FileExists(rig.shelf.PathOn(rig.user.replacementFloppy, "plan.dwg.gz.2")));
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  std::map<int, std::string> lines = FloppyLines(rig);
  EXPECT_EQ(lines[2], "disquette 2 : a:\\plan.dwg.gz.2 pièce incomplète (il manque les octets " +
                          std::to_string(199992 + 149992) + " à " + std::to_string(2 * 199992 - 1) +
                          " de l'archive, qui ne sont sur aucune disquette)");
  EXPECT_TRUE(Has(lines[1], "non confirmées"));
  EXPECT_TRUE(Has(lines[3], "non confirmées"));
  EXPECT_EQ(rig.Lines().back(),
            "Série endommagée : remplacer la disquette 2 (cocher \"Remplacer une disquette\" et lâcher le fichier "
            "d'origine)");
}

TEST(Verify, ReplacementThatOverlapsTheNextPieceIsIntact) {
  SpanRig rig;
  Written w = WriteSet(rig, kvtest::MakeBytes(500000, 12, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  ReplaceSecondFloppy(rig, w, 260000);
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetIntact);
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetIntact);
}

TEST(Verify, InconsistentTotalLengthIsNamed) {
  SpanRig rig;
  Written w = WriteSet(rig, kvtest::MakeBytes(500000, 13, false), 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  std::string piece = rig.shelf.PathOn(w.floppies[2], "plan.dwg.gz.3");
  std::string bytes = kvtest::ReadBytes(piece);
  bytes[0] = static_cast<char>(bytes[0] + 1);
  kvtest::WriteBytes(piece, bytes);
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_TRUE(Has(FloppyLines(rig)[3], "en-tête incohérent (longueur totale ")) << FloppyLines(rig)[3];
  EXPECT_TRUE(Has(rig.Lines().back(), "remplacer la disquette 3 ")) << rig.Lines().back();
}

TEST(Verify, ChangedOriginalIsSaid) {
  SpanRig rig;
  std::string data = kvtest::MakeBytes(500000, 14, false);
  Written w = WriteSet(rig, data, 200000);
  ASSERT_EQ(w.floppies.size(), 3u);
  data[10] = static_cast<char>(data[10] ^ 1);  // same length, other bytes
  kvtest::WriteBytes(w.source, data);
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetIntact);
  std::vector<std::string> lines = rig.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(Has(lines[lines.size() - 2], "Le fichier d'origine a changé depuis l'écriture de la série"));
  kvtest::WriteBytes(w.source, data + "plus long");
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetIntact);
  lines = rig.Lines();
  EXPECT_TRUE(Has(lines[lines.size() - 2], "Le fichier d'origine a changé"));
}

TEST(Verify, WholeArchiveOnOneFloppy) {
  SpanRig rig;
  Written w = WriteSet(rig, kvtest::MakeBytes(50000, 15, true), kvtest::kFloppy);
  ASSERT_EQ(w.floppies.size(), 1u);
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetIntact);
  EXPECT_EQ(rig.Lines()[1], "disquette 1 : a:\\plan.dwg.gz bonne");
  std::string path = rig.shelf.PathOn(w.floppies[0], "plan.dwg.gz");
  std::string bytes = kvtest::ReadBytes(path);
  kvtest::WriteBytes(path, bytes.substr(0, bytes.size() - 4));
  EXPECT_EQ(Verify(rig, w.floppies[0]), kSetDamaged);
  EXPECT_EQ(Verify(rig, w.floppies[0], w.source.c_str()), kSetDamaged);
  EXPECT_TRUE(Has(rig.Lines().back(), "remplacer la disquette 1 ")) << rig.Lines().back();
}

// A ".gz" made elsewhere, read back by the expander: a stored name and a
// second member, whole on one floppy and as a series.
TEST(Verify, StoredNameAndSecondMemberAreReadAsTheExpanderReadsThem) {
  SpanRig rig;
  std::string first = kvtest::MakeBytes(300000, 31, false), second = kvtest::MakeBytes(200000, 32, true);
  std::string a = rig.Source("a.raw", first), b = rig.Source("b.raw", second);
  std::string ga = rig.tmp / "a.gz", gb = rig.tmp / "b.gz";
  ASSERT_TRUE(CompressFile("gzip", a.c_str(), ga.c_str(), nullptr));
  ASSERT_TRUE(CompressFile("gzip", b.c_str(), gb.c_str(), nullptr));
  std::string one = kvtest::ReadBytes(ga);
  one[3] = 0x08;  // FNAME
  one.insert(10, std::string("a.raw") + '\0');
  std::string stream = one + kvtest::ReadBytes(gb);
  std::string gz = rig.Source("deux.bin.gz", stream);
  int whole = rig.InsertBlank(kvtest::kFloppy);
  rig.Drop({gz});
  ASSERT_TRUE(kvtest::FileExists(rig.shelf.PathOn(whole, "deux.bin.gz")));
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
  EXPECT_TRUE(Has(rig.Lines().back(), "disquette inconnue (erreur de CRC)")) << rig.AllText();
}

TEST(Verify, EmptyDriveSaysNothingWasFound) {
  SpanRig rig;
  rig.InsertBlank();
  EXPECT_EQ(VerifyDriveA(nullptr, rig.work.c_str()), kSetDamaged);
  ASSERT_EQ(rig.user.Boxes().size(), 1u);
  EXPECT_EQ(rig.user.Boxes()[0].text, "Aucun fichier trouvé");
  EXPECT_EQ(rig.user.Boxes()[0].caption, "Fin d'opération");
}

TEST(Verify, UnreadablePieceIsNamed) {
  SpanRig rig;
  Written w = WriteSet(rig, kvtest::MakeBytes(500000, 16, false), 200000);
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
  EXPECT_TRUE(Has(FloppyLines(rig)[2], "illisible")) << rig.AllText();
  EXPECT_TRUE(Has(rig.Lines().back(), "remplacer la disquette 2 ")) << rig.Lines().back();
}

}  // namespace
