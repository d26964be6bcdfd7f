// Recovery floppies through the real writer and reader on simulated floppies: up to K lost or damaged floppies
// (data or recovery) rebuilt into a file restored byte for byte, K + 1 refused with the floppies named.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "recovery/format.h"
#include "span/names.h"
#include "span/options.h"
#include "span/recovery_span.h"
#include "span/verify.h"
#include "tests/support/span_rig.h"
#include "texts/read.h"
#include "texts/span.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::SpanRig;

namespace {

// A console text as its line shows it, without its line end.
std::string Line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The prompt for floppy n, given why it is asked for.
std::string DiskPrompt(const std::string& reason, int n) {
  return reason + texts::kInsertDiskPrompt + std::to_string(n);
}

// What every refusal of the reader ends with: nothing restored.
std::string NothingRestored() {
  std::string line = Line(texts::kRecoveryNoneOfSet);
  return line.substr(line.rfind(": ") + 2);
}

const char kSet[] = "donnees.bin.gz";

// What the rounds went through: sets read back after a data floppy was
// rebuilt, and sets refused for one floppy too many.
int g_rebuilt = 0, g_refused = 0;

struct Rng {
  std::mt19937 rng;
  explicit Rng(uint32_t seed) : rng(seed) {}
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
};

// One floppy of a written set: its shelf number, the file it holds, and
// whether it is a data floppy (its number in the set) or a recovery one.
struct SetFloppy {
  int floppy;
  std::string file;
  int dataNumber;  // 1..N, or 0 for a recovery floppy
};

// Writes `bytes` as donnees.bin with K recovery floppies onto blank floppies
// of `capacity`; the set's floppies in order (data, then recovery).
std::vector<SetFloppy> WriteSet(SpanRig& rig, const std::string& bytes, int k, int64_t capacity) {
  rig.user.blankCapacity = capacity;
  std::string source = rig.Source("donnees.bin", bytes);
  rig.InsertBlank(capacity);
  SetRecoveryFloppies(k);
  rig.Drop({source});
  SetRecoveryFloppies(0);
  std::vector<SetFloppy> set;
  std::vector<SetFloppy> recovery;
  for (int f = 0; f < rig.shelf.Count(); ++f) {
    for (const std::string& name : rig.shelf.Files(f)) {
      int index = recovery::RecoveryIndexOfName(kSet, name);
      if (index > 0) {
        recovery.push_back(SetFloppy{f, name, 0});
      } else if (name == kSet) {
        set.push_back(SetFloppy{f, name, 1});
      } else if (name.compare(0, sizeof kSet, std::string(kSet) + ".") == 0) {
        set.push_back(SetFloppy{f, name, std::stoi(name.substr(sizeof kSet))});
      }
    }
  }
  std::sort(set.begin(), set.end(), [](const SetFloppy& a, const SetFloppy& b) { return a.dataNumber < b.dataNumber; });
  std::sort(recovery.begin(), recovery.end(), [](const SetFloppy& a, const SetFloppy& b) { return a.file < b.file; });
  set.insert(set.end(), recovery.begin(), recovery.end());
  return set;
}

enum class Fault { kLost, kByteFlipped, kCutShort };

void Harm(SpanRig& rig, const SetFloppy& f, Fault fault, Rng& rng) {
  std::string path = rig.shelf.PathOn(f.floppy, f.file);
  std::string bytes = sim::ReadBytes(path);
  switch (fault) {
    case Fault::kLost:
      std::remove(path.c_str());
      return;
    case Fault::kByteFlipped: {
      // In the slice of a data piece (after its 8-byte header when it has one).
      size_t start = f.dataNumber > 0 && f.file != kSet ? 8 : 0;
      size_t at = start + static_cast<size_t>(rng.Int(0, static_cast<int>(bytes.size() - start) - 1));
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << rng.Int(0, 7)));
      break;
    }
    case Fault::kCutShort:
      bytes.resize(bytes.size() - static_cast<size_t>(rng.Int(1, static_cast<int>(bytes.size()) - 9)));
      break;
  }
  sim::WriteBytes(path, bytes);
}

// Reads the set back with the read button, the floppy of piece 1 in the
// drive (or a recovery floppy when it is lost), a user who says a floppy he
// cannot find is lost and that the set has recovery floppies.
void ReadBack(SpanRig& rig, const std::vector<SetFloppy>& set, const std::vector<bool>& lost) {
  rig.memo.Clear();
  rig.user.lostFloppy = kv::kIdYes;
  rig.user.hasRecovery = kv::kIdYes;
  int first = -1;
  for (size_t i = 0; i < set.size() && first < 0; ++i)
    if (!lost[i] && (set[i].dataNumber == 1 || set[i].dataNumber == 0)) first = set[i].floppy;
  if (first >= 0) rig.shelf.Insert(first);
  rig.ReadButton();
}

// One set written, some of its floppies lost or damaged, read back.
// `faults` gives, per floppy of the set, whether it is harmed.
void PlayPattern(SpanRig& rig, const std::string& bytes, const std::vector<SetFloppy>& set, int k,
                 const std::vector<size_t>& harmed, const std::vector<Fault>& faults, Rng& rng) {
  std::vector<bool> lost(set.size(), false);
  int dataHarmed = 0;
  for (size_t i = 0; i < harmed.size(); ++i) {
    Harm(rig, set[harmed[i]], faults[i], rng);
    lost[harmed[i]] = faults[i] == Fault::kLost;
    if (set[harmed[i]].dataNumber > 0) ++dataHarmed;
  }
  auto before = rig.Snapshot();
  std::string restored = sim::JoinPath(rig.dest, "donnees.bin");
  std::remove(restored.c_str());
  ReadBack(rig, set, lost);
  std::string text = rig.AllText();
  SCOPED_TRACE(text);
  // Reading never writes on a floppy.
  EXPECT_EQ(rig.Snapshot(), before);
  if (static_cast<int>(harmed.size()) <= k) {
    EXPECT_EQ(sim::ReadBytes(restored), bytes);
    EXPECT_TRUE(text.size() >= 3 && text.compare(text.size() - 3, 3, texts::kSpanOk) == 0);
    if (dataHarmed > 0) ++g_rebuilt;
    for (size_t i : harmed) {
      if (set[i].dataNumber > 0) {
        EXPECT_NE(text.find(FormatText(texts::kRecoveryFloppyRebuilt, set[i].dataNumber)), std::string::npos);
      }
    }
  } else {
    EXPECT_FALSE(sim::FileExists(restored));
    ++g_refused;
    // With a floppy of the set in the drive, the floppies still needed are named.
    bool anyInDrive = false;
    for (size_t i = 0; i < set.size(); ++i) anyInDrive = anyInDrive || (!lost[i] && set[i].dataNumber <= 1);
    if (anyInDrive && dataHarmed > 0) {
      EXPECT_NE(text.find(NothingRestored()), std::string::npos);
    }
  }
}

// All floppies harmed at most once: `count` distinct floppies of `n`.
std::vector<size_t> Choose(Rng& rng, size_t n, size_t count) {
  std::vector<size_t> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = i;
  std::shuffle(all.begin(), all.end(), rng.rng);
  all.resize(count);
  return all;
}

void PlayRound(uint32_t seed) {
  SCOPED_TRACE("round " + std::to_string(seed));
  Rng rng(seed);
  SpanRig rig;
  const int k = rng.Int(1, 3);
  const int64_t capacity = rng.Int(2048, 30000);
  // Noise, so that the archive is as long as the file: from a set of one
  // piece to a set of a dozen floppies.
  const size_t length =
      static_cast<size_t>(rng.Int(0, 12) == 0 ? rng.Int(0, 1500) : rng.Int(0, 12 * static_cast<int>(capacity)));
  std::string bytes = sim::MakeBytes(length, seed, false);
  std::vector<SetFloppy> set = WriteSet(rig, bytes, k, capacity);
  ASSERT_FALSE(set.empty());
  const int n = static_cast<int>(set.size()) - k;
  ASSERT_GE(n, 1);
  ASSERT_EQ(set.back().dataNumber, 0);
  const int count = rng.Int(0, 9) == 0 ? k + 1 : rng.Int(0, k);
  if (count > static_cast<int>(set.size())) return;
  std::vector<size_t> harmed = Choose(rng, set.size(), static_cast<size_t>(count));
  std::vector<Fault> faults;
  for (size_t i = 0; i < harmed.size(); ++i) faults.push_back(static_cast<Fault>(rng.Int(0, 2)));
  PlayPattern(rig, bytes, set, k, harmed, faults, rng);
}

// A hundred and twenty rounds natively, a few seconds; under Wine, where
// every file call costs a trip to its server, the first 20.
#ifdef _WIN32
constexpr uint32_t kRounds = 20;
#else
constexpr uint32_t kRounds = 120;
#endif

TEST(RecoveryFloppies, UpToKLostOrDamagedFloppiesAreRebuiltAndKPlusOneRefused) {
  g_rebuilt = g_refused = 0;
  for (uint32_t seed = 1; seed <= kRounds; ++seed) {
    PlayRound(seed);
    if (::testing::Test::HasFailure()) break;
  }
  // The rounds went through both outcomes.
  EXPECT_GT(g_rebuilt, static_cast<int>(kRounds) / 4);
  EXPECT_GT(g_refused, 0);
}

// Every pattern of up to K floppies lost, data and recovery alike, on a set
// of four data floppies with two recovery floppies; then every pattern of
// three, refused.
TEST(RecoveryFloppies, EveryPatternOfLossesOfASmallSet) {
  Rng rng(7);
  std::string bytes = sim::MakeBytes(4 * 5000 - 2000, 7, false);
  const int k = 2;
  for (int size = 0; size <= k + 1; ++size) {
    for (int mask = 0; mask < (1 << 6); ++mask) {
      if (__builtin_popcount(static_cast<unsigned>(mask)) != size) continue;
      SCOPED_TRACE("lost mask " + std::to_string(mask));
      SpanRig rig;
      std::vector<SetFloppy> set = WriteSet(rig, bytes, k, 5000);
      ASSERT_EQ(set.size(), 6u);
      std::vector<size_t> harmed;
      for (size_t i = 0; i < 6; ++i)
        if (mask & (1 << i)) harmed.push_back(i);
      std::vector<Fault> faults(harmed.size(), mask & 1 ? Fault::kLost : Fault::kByteFlipped);
      PlayPattern(rig, bytes, set, k, harmed, faults, rng);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Too many losses: the red line names the floppies still needed.
TEST(RecoveryFloppies, OneLossTooManyNamesTheFloppiesStillNeeded) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(3 * 5000 - 2000, 9, false);
  std::vector<SetFloppy> set = WriteSet(rig, bytes, 1, 5000);
  ASSERT_EQ(set.size(), 4u);
  std::remove(rig.shelf.PathOn(set[1].floppy, set[1].file).c_str());
  std::remove(rig.shelf.PathOn(set[2].floppy, set[2].file).c_str());
  ReadBack(rig, set, {false, true, true, false});
  const std::string still = FormatText(texts::kRecoveryDataFloppy, 2) + " (a:\\donnees.bin.gz.2), " +
                            FormatText(texts::kRecoveryDataFloppy, 3) + " (a:\\donnees.bin.gz.3)";
  EXPECT_NE(rig.AllText().find(FormatText(texts::kRecoveryTooFew, 1, "", 1, still.c_str())), std::string::npos)
      << rig.AllText();
  EXPECT_FALSE(sim::FileExists(sim::JoinPath(rig.dest, "donnees.bin")));
}

// The writer: each data floppy keeps the recovery header's room, says so
// once, and the recovery floppies fit on blank floppies of the set's kind.
TEST(RecoveryFloppies, TheWriterKeepsTheRoomAndAsksForEachRecoveryFloppy) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(3 * 5000, 3, false);
  std::vector<SetFloppy> set = WriteSet(rig, bytes, 2, 5000);
  const int n = static_cast<int>(set.size()) - 2;
  ASSERT_GE(n, 3);
  const int64_t room = recovery::RecoveryRoom(n, 2);
  for (int i = 0; i < n - 1; ++i) EXPECT_EQ(rig.shelf.Free(set[static_cast<size_t>(i)].floppy), room);
  for (int i = n; i < n + 2; ++i) EXPECT_EQ(rig.shelf.Free(set[static_cast<size_t>(i)].floppy), 0);
  std::string text = rig.AllText();
  EXPECT_NE(text.find(FormatText(texts::kRecoveryRoomLeft, static_cast<long long>(room))), std::string::npos) << text;
  EXPECT_NE(text.find(FormatText(texts::kRecoveryWritten, 1) + FormatText(texts::kRecoveryWritten, 2) + texts::kSpanOk),
            std::string::npos)
      << text;
  std::vector<std::string> texts = rig.user.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      DiskPrompt(FormatText(texts::kRecoveryAskToWrite, 2, 2, "a:\\donnees.bin.gz"), n + 2)),
            texts.end());
}

// "Reconstruire une disquette…": a lost data floppy, a lost recovery floppy
// and a damaged data floppy are each written anew on a blank floppy,
// byte-identical, and no other floppy is written.
TEST(RecoveryFloppies, RebuildingAFloppyWritesItAnewByteIdentical) {
  struct Case {
    size_t floppy;  // in the set's order: data 1..4, then recovery 1 and 2
    bool damaged;
  } cases[] = {{1, false}, {4, false}, {2, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("floppy " + std::to_string(c.floppy));
    SpanRig rig;
    std::string bytes = sim::MakeBytes(4 * 5000 - 2000, 11, false);
    std::vector<SetFloppy> set = WriteSet(rig, bytes, 2, 5000);
    ASSERT_EQ(set.size(), 6u);
    const SetFloppy& target = set[c.floppy];
    std::string path = rig.shelf.PathOn(target.floppy, target.file);
    std::string original = sim::ReadBytes(path);
    if (c.damaged) {
      std::string bad = original;
      bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x40);
      sim::WriteBytes(path, bad);
      // The damaged floppy is set aside: the user puts in a blank one.
      rig.user.pieceFloppy = [&](const std::string& piece) {
        return piece.find(target.file) != std::string::npos ? -1 : -2;
      };
    } else {
      std::remove(path.c_str());
    }
    auto before = rig.Snapshot();
    rig.memo.Clear();
    rig.shelf.Insert(set[c.floppy == 4 ? 5 : 4].floppy);
    rig.user.At(static_cast<int>(rig.user.Boxes().size()) + 1, kv::kIdOk);
    size_t blanks = rig.user.Blanks().size();
    RebuildFloppyOfSet(rig.work.c_str());
    std::string text = rig.AllText();
    SCOPED_TRACE(text);
    ASSERT_EQ(rig.user.Blanks().size(), blanks + 1);
    int fresh = rig.user.Blanks().back();
    EXPECT_EQ(rig.shelf.Files(fresh), std::vector<std::string>{target.file});
    EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(fresh, target.file)), original);
    EXPECT_TRUE(text.size() > 3 && text.compare(text.size() - 3, 3, texts::kSpanOk) == 0);
    // Nothing else was written.
    auto after = rig.Snapshot();
    after.erase(rig.shelf.Name(fresh) + "/" + target.file);
    EXPECT_EQ(after, before);
  }
}

// "Vérifier la série de A:" with a recovery floppy in the drive: every
// floppy named good, damaged or missing, then whether the set can be repaired.
TEST(RecoveryFloppies, VerifyFromARecoveryFloppyNamesEveryFloppy) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(4 * 5000 - 2000, 13, false);
  std::vector<SetFloppy> set = WriteSet(rig, bytes, 2, 5000);
  ASSERT_EQ(set.size(), 6u);
  std::string path2 = rig.shelf.PathOn(set[1].floppy, set[1].file);
  std::string piece2 = sim::ReadBytes(path2);
  std::string bad = piece2;
  bad[100] = static_cast<char>(bad[100] ^ 1);
  sim::WriteBytes(path2, bad);
  std::remove(rig.shelf.PathOn(set[4].floppy, set[4].file).c_str());
  rig.memo.Clear();
  rig.shelf.Insert(set[5].floppy);
  EXPECT_EQ(VerifyDriveA(nullptr, rig.work.c_str()), kSetDamaged);
  auto data = [](int n) { return FormatText(texts::kRecoveryDataFloppy, n); };
  auto spare = [](int n) { return FormatText(texts::kRecoveryRecoveryFloppy, n); };
  auto good = [](const std::string& floppy, const char* name) {
    return Line(FormatText(texts::kRecoveryVerifyGood, floppy.c_str(), name));
  };
  auto harmed = [](const std::string& floppy, const char* name, const char* state) {
    return floppy + " (" + name + ") : " + state;
  };
  std::vector<std::string> expected = {Line(FormatText(texts::kRecoveryVerifyOpening, "a:\\donnees.bin.gz")),
                                       good(data(1), "a:\\donnees.bin.gz.1"),
                                       harmed(data(2), "a:\\donnees.bin.gz.2", texts::kRecoveryVerifyDamaged),
                                       good(data(3), "a:\\donnees.bin.gz.3"),
                                       good(data(4), "a:\\donnees.bin.gz.4"),
                                       harmed(spare(1), "a:\\donnees.bin.gz-secours1", texts::kRecoveryVerifyMissing),
                                       good(spare(2), "a:\\donnees.bin.gz-secours2"),
                                       Line(FormatText(texts::kRecoveryVerifyRepairable, 2, "s", "s", 2, "s"))};
  EXPECT_EQ(rig.Lines(), expected);
  // One more is one too many.
  std::remove(rig.shelf.PathOn(set[2].floppy, set[2].file).c_str());
  rig.memo.Clear();
  rig.shelf.Insert(set[5].floppy);
  EXPECT_EQ(VerifyDriveA(nullptr, rig.work.c_str()), kSetDamaged);
  EXPECT_EQ(rig.Lines().back(), Line(FormatText(texts::kRecoveryVerifyNotRepairable, 3, 2, "s", 1)));
}

// Replacement mode on a set with recovery floppies: the new floppy 2 is
// byte-identical, so the recovery floppies stay valid; verify-with-original
// still finds the set intact.
TEST(RecoveryFloppies, ReplacementAndVerifyWithOriginalKeepWorking) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(3 * 5000, 17, false);
  std::vector<SetFloppy> set = WriteSet(rig, bytes, 1, 5000);
  ASSERT_GE(set.size(), 4u);
  std::string source = sim::JoinPath(rig.sources, "donnees.bin");
  std::string lost = sim::ReadBytes(rig.shelf.PathOn(set[1].floppy, set[1].file));
  std::remove(rig.shelf.PathOn(set[1].floppy, set[1].file).c_str());
  SetRecoveryFloppies(1);
  rig.user.replaceFirst = kv::kIdNo;
  rig.user.precedingFloppy = set[0].floppy;
  rig.user.replacementFloppy = rig.shelf.AddBlank(5000);
  rig.memo.Clear();
  rig.Drop({source}, true);
  SetRecoveryFloppies(0);
  EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(rig.user.replacementFloppy, set[1].file)), lost) << rig.AllText();
  // The recovery floppy still checks every floppy good.
  std::remove(rig.shelf.PathOn(rig.user.replacementFloppy, set[1].file).c_str());
  sim::WriteBytes(rig.shelf.PathOn(set[1].floppy, set[1].file), lost);
  rig.memo.Clear();
  rig.shelf.Insert(set.back().floppy);
  EXPECT_EQ(VerifyDriveA(nullptr, rig.work.c_str()), kSetIntact) << rig.AllText();
  rig.memo.Clear();
  rig.shelf.Insert(set[0].floppy);
  EXPECT_EQ(VerifyDriveA(source.c_str(), rig.work.c_str()), kSetIntact) << rig.AllText();
}

// A floppy too small for the recovery file gets the usual "Taille
// insuffisante" prompt, and the recovery file goes on the next one.
TEST(RecoveryFloppies, AFloppyTooSmallForTheRecoveryFileIsRefused) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(3 * 5000, 19, false);
  rig.user.nextBlanks = {5000, 5000, 5000, 3000};  // pieces 2 to 4, then a small recovery floppy
  std::vector<SetFloppy> set = WriteSet(rig, bytes, 1, 5000);
  std::vector<std::string> texts = rig.user.Texts();
  ASSERT_GE(texts.size(), 2u);
  const int n = static_cast<int>(set.size()) - 1;
  EXPECT_EQ(texts[texts.size() - 2],
            DiskPrompt(FormatText(texts::kRecoveryAskToWrite, 1, 1, "a:\\donnees.bin.gz"), n + 1));
  EXPECT_EQ(texts.back(), DiskPrompt(texts::kReasonDiskTooSmall, n + 1));
  EXPECT_EQ(rig.shelf.Capacity(set.back().floppy), 5000);
  EXPECT_NE(rig.AllText().find(FormatText(texts::kRecoveryWritten, 1) + Line(texts::kSpanOk)), std::string::npos)
      << rig.AllText();
}

// An intact set with recovery floppies reads as any set: the same prompts,
// the same line, no word of its recovery floppies (which a reader that
// does not know them never takes for pieces).
TEST(RecoveryFloppies, AnIntactSetReadsWithoutItsRecoveryFloppies) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(4 * 5000 - 2000, 23, false);
  std::vector<SetFloppy> set = WriteSet(rig, bytes, 2, 5000);
  ASSERT_EQ(set.size(), 6u);
  for (size_t i = 4; i < 6; ++i) {
    EXPECT_FALSE(EndsWithNoCase(set[i].file, ".gz"));
    EXPECT_FALSE(EndsWithNoCase(set[i].file, ".gz.1"));
    int number = 0;
    EXPECT_FALSE(SpanPieceNumber(set[i].file, number));
  }
  size_t boxes = rig.user.Boxes().size();
  ReadBack(rig, set, std::vector<bool>(6, false));
  std::string line = FormatText(texts::kSpanReading, "a:\\donnees.bin.gz");
  for (int n = 1; n <= 4; ++n) line += FormatText(texts::kSpanPieceNumber, n);
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{line + texts::kSpanDecompression + Line(texts::kSpanOk)});
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "donnees.bin")), bytes);
  for (size_t b = boxes; b < rig.user.Boxes().size(); ++b)
    EXPECT_EQ(rig.user.Boxes()[b].text.rfind(
                  std::string(texts::kReasonNextFile) + texts::kInsertDiskHoldingPrompt + "a:\\donnees.bin.gz.", 0),
              0u);
}

// Without recovery floppies the writer writes exactly what it always wrote.
TEST(RecoveryFloppies, NoneAskedForChangesNothing) {
  SpanRig rig;
  std::string bytes = sim::MakeBytes(3 * 5000, 3, false);
  std::vector<SetFloppy> set = WriteSet(rig, bytes, 0, 5000);
  for (const SetFloppy& f : set) EXPECT_EQ(f.dataNumber > 0, true);
  for (size_t i = 0; i + 1 < set.size(); ++i) EXPECT_EQ(rig.shelf.Free(set[i].floppy), 0);
  EXPECT_EQ(rig.AllText().find("secours"), std::string::npos);
}

}  // namespace
