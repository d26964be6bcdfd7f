// Replacing one defective floppy of a set on simulated floppies, and reading the mended set back.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/span_rig.h"

using kvtest::Header;
using kvtest::kFloppy;
using kvtest::SpanRig;

namespace {

const char kAskFirst[] = "Voulez-vous remplacer la première ?";
const char kAskPrevious[] = "Insérer la disquette précédante à celle défectueuse";

void ExpectErrorBox(const kvtest::BoxRecord& b, const char* text) {
  EXPECT_EQ(b.text, text);
  EXPECT_EQ(b.caption, "Erreur");
  EXPECT_EQ(b.icon, unsigned(kv::kMbIconError));
  EXPECT_EQ(b.buttons, unsigned(kv::kMbOk));
}

TEST(Replace, SecondFloppyOfTheExampleIsByteIdentical) {
  SpanRig rig;
  kvtest::ExampleSet set;
  ASSERT_TRUE(kvtest::WriteExampleSet(rig, set));
  std::string lost = kvtest::ReadBytes(rig.shelf.PathOn(set.floppies[1], "lettre.txt.gz.2"));
  auto firstBefore = rig.shelf.Files(set.floppies[0]);
  std::string firstPiece = kvtest::ReadBytes(rig.shelf.PathOn(set.floppies[0], "lettre.txt.gz.1"));
  rig.memo.Clear();
  size_t boxes = rig.user.Boxes().size();
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = set.floppies[0];
  rig.Drop({set.gz}, true);

  std::vector<kvtest::BoxRecord> asked(rig.user.Boxes().begin() + static_cast<long>(boxes), rig.user.Boxes().end());
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].text, kAskFirst);
  EXPECT_EQ(asked[0].caption, "Remplacement de disquette défectueuse");
  EXPECT_EQ(asked[0].icon, unsigned(kv::kMbIconQuestion));
  EXPECT_EQ(asked[0].buttons, unsigned(kv::kMbYesNoCancel));
  EXPECT_EQ(asked[1].text, kAskPrevious);
  EXPECT_EQ(asked[1].caption, "Insérer une disquette");
  EXPECT_EQ(asked[1].icon, unsigned(kv::kMbIconInformation));
  EXPECT_EQ(asked[1].buttons, unsigned(kv::kMbOkCancel));
  EXPECT_EQ(asked[2].text, "Disquette de remplacement (vide s.v.p.) ,insérer la disquette 2");

  int fresh = rig.user.Blanks().back();
  EXPECT_EQ(rig.shelf.Files(fresh), std::vector<std::string>{"lettre.txt.gz.2"});
  EXPECT_EQ(kvtest::ReadBytes(rig.shelf.PathOn(fresh, "lettre.txt.gz.2")), lost);
  EXPECT_EQ(rig.AllText(), set.gz + " Ecriture .2 ok\n");
  // The preceding floppy was only read.
  EXPECT_EQ(rig.shelf.Files(set.floppies[0]), firstBefore);
  EXPECT_EQ(kvtest::ReadBytes(rig.shelf.PathOn(set.floppies[0], "lettre.txt.gz.1")), firstPiece);
}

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
  std::string data = kvtest::MakeBytes(900000, 61, false) + kvtest::MakeBytes(200000, 62, true);
  std::string path = rig.Source("plan.dwg", data);
  rig.InsertBlank(300000);
  rig.user.blankCapacity = 300000;
  rig.Drop({path});
  ASSERT_EQ(rig.shelf.Count(), 4);
  std::string name = "plan.dwg.gz." + std::to_string(c.lost + 1);
  std::string lostBytes = kvtest::ReadBytes(rig.shelf.PathOn(c.lost, name));
  ASSERT_EQ(std::remove(rig.shelf.PathOn(c.lost, name).c_str()), 0);  // the floppy is lost

  rig.memo.Clear();
  rig.user.replaceFirst = c.lost == 0 ? kv::kIdYes : kv::kIdNo;
  rig.user.precedingFloppy = c.lost - 1;
  rig.user.blankCapacity = c.freshCapacity;
  rig.shelf.Eject();
  rig.Drop({path, rig.Source("ignored.txt", "x")}, true);
  int fresh = rig.user.Blanks().back();
  ASSERT_EQ(rig.shelf.Files(fresh), std::vector<std::string>{name});
  std::string rebuilt = kvtest::ReadBytes(rig.shelf.PathOn(fresh, name));
  if (c.freshCapacity == 300000) {
    EXPECT_EQ(rebuilt, lostBytes);
  } else {
    EXPECT_EQ(rebuilt.substr(0, lostBytes.size()), lostBytes);
  }
  EXPECT_EQ(rig.AllText(), path + " Compression Ecriture ." + std::to_string(c.lost + 1) + " ok\n");

  rig.memo.Clear();
  rig.shelf.Insert(c.lost == 0 ? fresh : 0);
  rig.ReadButton();
  EXPECT_EQ(kvtest::ReadBytes(kvtest::JoinPath(rig.dest, "plan.dwg")), data);
  EXPECT_EQ(rig.AllText(), "a:\\plan.dwg.gz Lecture .1 .2 .3 .4 Décompression ok\n");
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
  std::string gz = rig.Source("lettre.txt.gz", kvtest::MakeBytes(5000, 71, false));
  int f = rig.shelf.AddBlank(kFloppy);
  for (const auto& file : c.preceding) kvtest::WriteBytes(rig.shelf.PathOn(f, file.first), file.second);
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = f;
  auto before = rig.Snapshot();
  rig.Drop({gz}, true);
  ASSERT_EQ(rig.user.Boxes().size(), 3u);
  ExpectErrorBox(rig.user.Boxes()[2], c.box);
  EXPECT_EQ(rig.Snapshot(), before);
  EXPECT_TRUE(rig.user.Blanks().empty());
  // The line the replacement opened is closed.
  EXPECT_EQ(rig.AllText(), gz + " annulé\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceRefused,
    ::testing::Values(
        RefusedCase{"empty_floppy", {}, "Fichier non trouvé"},
        RefusedCase{"other_set", {{"autre.doc.gz.1", Header(5000, 0) + "abc"}}, "Fichier non trouvé"},
        RefusedCase{"no_number_after_gz", {{"lettre.txt.gz.bak", Header(5000, 0) + "abc"}}, "Fichier non trouvé"},
        RefusedCase{"piece_zero", {{"lettre.txt.gz.0", Header(5000, 0) + "abc"}}, "Fichier non trouvé"},
        RefusedCase{"whole_archive_only", {{"lettre.txt.gz", "whole"}}, "Fichier non trouvé"},
        RefusedCase{"last_piece",
                    {{"lettre.txt.gz.2", Header(5000, 3000) + kvtest::MakeBytes(5000, 71, false).substr(3000)}},
                    "Pas de disquette suivante"},
        // Pieces of the name whose bytes are not the file's: another set, or another version of the file.
        RefusedCase{"other_version",
                    {{"lettre.txt.gz.1", Header(5000, 0) + std::string(3000, 'z')}},
                    "Aucun morceau de cette disquette ne vient de ce fichier : c'est la disquette d'une autre série, "
                    "ou le fichier a changé depuis l'écriture de la série"},
        RefusedCase{"other_length",
                    {{"lettre.txt.gz.1", Header(6000, 0) + kvtest::MakeBytes(5000, 71, false).substr(0, 3000)}},
                    "Aucun morceau de cette disquette ne vient de ce fichier : c'est la disquette d'une autre série, "
                    "ou le fichier a changé depuis l'écriture de la série"},
        RefusedCase{"short_header", {{"lettre.txt.gz.1", "12345"}}, "Lecture du Fichier impossible"},
        RefusedCase{
            "negative_offset", {{"lettre.txt.gz.1", Header(5000, -4000) + "abc"}}, "Lecture du Fichier impossible"}),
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
    std::string path = rig.Source("lettre.txt", kvtest::MakeBytes(20000, 81, true));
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
    EXPECT_EQ(rig.AllText(), path + " Compression annulé\n");
  }
}

TEST(Replace, FirstFloppyThatHoldsTheWholeArchiveIsWrittenWhole) {
  SpanRig rig;
  std::string path = rig.Source("lettre.txt", kvtest::MakeBytes(20000, 82, true));
  rig.user.replaceFirst = kv::kIdYes;
  rig.Drop({path}, true);
  ASSERT_EQ(rig.user.Blanks().size(), 1u);
  EXPECT_EQ(rig.shelf.Files(rig.user.Blanks()[0]), std::vector<std::string>{"lettre.txt.gz"});
  EXPECT_EQ(rig.user.Texts().back(), "Disquette de remplacement (vide s.v.p.) ,insérer la disquette 1");
  EXPECT_EQ(rig.AllText(), path + " Compression Ecriture ok\n");
}

TEST(Replace, CancelAtTheRetryPromptLeavesTheLineWithoutOk) {
  SpanRig rig;
  std::string path = rig.Source("lettre.txt", kvtest::MakeBytes(20000, 83, true));
  rig.user.replaceFirst = kv::kIdYes;
  rig.user.replacementFloppy = rig.shelf.AddBlank(1023);
  rig.user.At(3, kv::kIdCancel);
  rig.Drop({path}, true);
  EXPECT_EQ(rig.user.Texts().back(), "Taille insuffisante de la disquette ,insérer la disquette 1");
  EXPECT_EQ(rig.AllText(), path + " Compression Ecriture annulé\n");
  EXPECT_TRUE(rig.Snapshot().empty());
}

// A preceding piece that carries no byte puts the replacement at offset 0:
// piece 2 then holds the whole archive, and still has its header.
TEST(Replace, SuffixedPieceAlwaysHasItsHeader) {
  SpanRig rig;
  std::string bytes = kvtest::MakeBytes(5000, 84, false);
  std::string gz = rig.Source("lettre.txt.gz", bytes);
  int previous = rig.shelf.AddBlank(kFloppy);
  kvtest::WriteBytes(rig.shelf.PathOn(previous, "lettre.txt.gz.1"), Header(5000, 0));
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = previous;
  rig.Drop({gz}, true);
  ASSERT_EQ(rig.user.Blanks().size(), 1u);
  EXPECT_EQ(kvtest::ReadBytes(rig.shelf.PathOn(rig.user.Blanks()[0], "lettre.txt.gz.2")), Header(5000, 0) + bytes);
}

TEST(Replace, FailuresBeforeAnyBox) {
  SpanRig rig;
  std::string missing = kvtest::JoinPath(rig.sources, "absent.txt");
  rig.user.replaceFirst = kv::kIdYes;
  rig.Drop({missing}, true);
  EXPECT_TRUE(rig.user.Boxes().empty());
  EXPECT_NE(rig.AllText().find("impossible d'ouvrir " + missing + " en lecture"), std::string::npos);

  // A dropped ".gz" that is not there is found missing only when it is opened.
  std::string missingGz = kvtest::JoinPath(rig.sources, "absent.gz");
  rig.Drop({missingGz}, true);
  ASSERT_EQ(rig.user.Boxes().size(), 2u);
  ExpectErrorBox(rig.user.Boxes()[1], "Ouverture du Fichier temporaire impossible");
}

}  // namespace
