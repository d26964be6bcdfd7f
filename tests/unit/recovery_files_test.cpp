// Recovery files beside real sets written by the program's writer on simulated floppies: lost and damaged pieces
// and recovery files rebuilt byte-identical, too many losses refused with the floppies named, another set's
// recovery file refused by its identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "recovery/encoder.h"
#include "recovery/files.h"
#include "span/writer.h"
#include "tests/support/span_rig.h"

using namespace codec;
using namespace console;
using namespace span;

using recovery::RebuildStatus;
using recovery::SliceState;

namespace {

// A set written by the program onto floppies of random capacities, and its K
// recovery files, each on a floppy of its own ("secours-r" on the shelf).
struct RecoverySet {
  kvtest::SpanRig rig;
  std::string target = "a:\\lettre.bin.gz";
  std::vector<int> floppies;  // data floppies, in piece order
  std::vector<int> recoveryFloppies;
  int n = 0;
  int k = 0;
  std::vector<std::string> original;  // every slice's file, as written

  std::string SlicePath(int slice) const {
    if (slice < n) {
      std::string name = n == 1 ? "lettre.bin.gz" : "lettre.bin.gz." + std::to_string(slice + 1);
      return rig.shelf.PathOn(floppies[static_cast<size_t>(slice)], name);
    }
    return rig.shelf.PathOn(recoveryFloppies[static_cast<size_t>(slice - n)],
                            "lettre.bin.gz-secours" + std::to_string(slice - n + 1));
  }
  std::vector<std::string> RecoveryPaths() const {
    std::vector<std::string> paths;
    for (int r = 1; r <= k; ++r) paths.push_back(SlicePath(n + r - 1));
    return paths;
  }
};

// Writes `bytes` (taken as the archive, a ".gz" file) with the program's
// writer on floppies of `capacities` (the last one repeated), then encodes
// the recovery files from the archive, slice by slice as the pieces say.
bool WriteSet(RecoverySet& set, const std::string& bytes, const std::vector<int64_t>& capacities, int k) {
  kvtest::SpanRig& rig = set.rig;
  std::string gz = rig.Source("lettre.bin.gz", bytes);
  rig.user.nextBlanks.assign(capacities.begin() + 1, capacities.end());
  rig.user.blankCapacity = capacities.back();
  rig.InsertBlank(capacities[0]);
  int disk = 1;
  if (!WriteSpannedArchive(gz, set.target, disk)) return false;
  for (int f = 0; f < rig.shelf.Count(); ++f)
    if (!rig.shelf.Files(f).empty()) set.floppies.push_back(f);
  set.n = static_cast<int>(set.floppies.size());
  set.k = k;
  recovery::RecoveryEncoder encoder(k);
  kv::FileHandle archive(kv::FileOpenRead(gz.c_str()));
  for (int j = 0; j < set.n; ++j) {
    std::string piece = set.SlicePath(j);
    int64_t total = static_cast<int64_t>(bytes.size()), offset = 0;
    if (set.n > 1 && !recovery::ReadPieceHeader(piece.c_str(), total, offset)) return false;
    int64_t start = set.n > 1 ? 8 : 0;
    uint32_t length = static_cast<uint32_t>(sim::FileSize(piece) - start);
    if (!encoder.AddSliceFromFile(archive.Get(), static_cast<uint32_t>(offset), length)) return false;
  }
  if (!encoder.Finish(static_cast<uint32_t>(bytes.size()))) return false;
  for (int r = 1; r <= k; ++r) {
    int f = rig.shelf.Add("secours-" + std::to_string(r), capacities[0]);
    set.recoveryFloppies.push_back(f);
    kv::FileHandle out(kv::FileCreate(set.SlicePath(set.n + r - 1).c_str()));
    if (!encoder.WriteTo(out.Get(), r)) return false;
  }
  for (int s = 0; s < set.n + k; ++s) set.original.push_back(sim::ReadBytes(set.SlicePath(s)));
  return true;
}

// Loses or damages one slice's file in one of the ways a floppy fails.
void Harm(std::mt19937& rng, const RecoverySet& set, int slice) {
  std::string path = set.SlicePath(slice);
  std::string bytes = sim::ReadBytes(path);
  switch (rng() % 5) {
    case 0:  // the floppy is lost
      kv::RemoveFile(path.c_str());
      return;
    case 1:  // one byte of the slice changed
      bytes[bytes.size() - 1 - rng() % std::min<size_t>(bytes.size(), 64)] ^= static_cast<char>(1 + rng() % 255);
      break;
    case 2:  // cut short
      bytes.resize(rng() % bytes.size());
      break;
    case 3:  // one more byte
      bytes += 'x';
      break;
    default:  // the header's first bytes changed
      bytes[rng() % std::min<size_t>(bytes.size(), 8)] ^= 0x5A;
      break;
  }
  sim::WriteBytes(path, bytes);
}

}  // namespace

TEST(RecoveryFiles, LostAndDamagedFloppiesOfRealSetsAreRebuiltByteIdentical) {
  std::mt19937 rng(1221);
  for (int round = 0; round < 60; ++round) {
    RecoverySet set;
    const int k = 1 + round % 3;
    size_t length = round % 10 == 0 ? 20 + rng() % 200 : 2000 + rng() % 40000;
    std::vector<int64_t> capacities;
    for (int i = 0; i < 3; ++i) capacities.push_back(1024 + static_cast<int64_t>(rng() % 12000));
    ASSERT_TRUE(WriteSet(set, sim::MakeBytes(length, static_cast<uint32_t>(round), round % 2 == 0), capacities, k))
        << round;
    const int all = set.n + set.k;
    // Up to K harmed slices, data and recovery both; sometimes K + 1.
    int harmed = 1 + static_cast<int>(rng() % static_cast<unsigned>(k + (round % 4 == 3 ? 1 : 0)));
    harmed = std::min(harmed, all);
    std::vector<int> lost;
    while (static_cast<int>(lost.size()) < harmed) {
      int s = static_cast<int>(rng() % static_cast<unsigned>(all));
      if (std::find(lost.begin(), lost.end(), s) == lost.end()) lost.push_back(s);
    }
    std::sort(lost.begin(), lost.end());
    for (int s : lost) Harm(rng, set, s);
    auto path = [&](int s) { return set.SlicePath(s); };
    recovery::SetSurvey survey;
    recovery::SurveySet(set.RecoveryPaths(), path, survey);
    if (!survey.found) {
      // Only when no recovery file kept its header is the set unknown.
      EXPECT_EQ(std::count_if(lost.begin(), lost.end(), [&](int s) { return s >= set.n; }), set.k) << round;
      continue;
    }
    EXPECT_EQ(survey.Bad(), lost) << round;
    recovery::RebuildOutcome outcome = recovery::RebuildSlices(survey, path, survey.Bad());
    if (harmed <= k) {
      ASSERT_EQ(outcome.status, RebuildStatus::kOk) << round;
      for (int s = 0; s < all; ++s)
        EXPECT_EQ(sim::ReadBytes(set.SlicePath(s)), set.original[static_cast<size_t>(s)]) << round << ":" << s;
    } else {
      EXPECT_EQ(outcome.status, RebuildStatus::kTooFew);
      EXPECT_EQ(outcome.shortfall, harmed - k);
    }
    if (HasFailure()) break;
  }
}

TEST(RecoveryFiles, TooManyLossesNameTheFloppiesAndChangeNothing) {
  RecoverySet set;
  ASSERT_TRUE(WriteSet(set, sim::MakeBytes(30000, 3, false), {9000}, 2));
  ASSERT_EQ(set.n, 4);
  for (int s : {0, 2, 5}) kv::RemoveFile(set.SlicePath(s).c_str());
  auto path = [&](int s) { return set.SlicePath(s); };
  recovery::SetSurvey survey;
  recovery::SurveySet(set.RecoveryPaths(), path, survey);
  ASSERT_TRUE(survey.found);
  EXPECT_EQ(survey.Bad(), (std::vector<int>{0, 2, 5}));
  auto before = set.rig.Snapshot();
  recovery::RebuildOutcome outcome = recovery::RebuildSlices(survey, path, {0, 2});
  EXPECT_EQ(outcome.status, RebuildStatus::kTooFew);
  EXPECT_EQ(outcome.shortfall, 1);
  EXPECT_EQ(set.rig.Snapshot(), before);
}

TEST(RecoveryFiles, ARecoveryFileOfAnotherSetIsRefusedByItsIdentity) {
  // Two sets of the same name: the second's recovery file beside the first's pieces.
  // (One shelf at a time owns drive A:.)
  std::string secondRecovery, thirdRecovery;
  {
    RecoverySet second;
    ASSERT_TRUE(WriteSet(second, sim::MakeBytes(20000, 2, false), {7000}, 1));
    secondRecovery = second.original[static_cast<size_t>(second.n)];
  }
  {
    RecoverySet third;
    ASSERT_TRUE(WriteSet(third, sim::MakeBytes(25000, 4, false), {7000}, 1));
    thirdRecovery = third.original[static_cast<size_t>(third.n)];
  }
  RecoverySet first;
  ASSERT_TRUE(WriteSet(first, sim::MakeBytes(20000, 1, false), {7000}, 1));
  sim::WriteBytes(first.SlicePath(first.n), secondRecovery);
  kv::RemoveFile(first.SlicePath(1).c_str());
  auto path = [&](int s) { return first.SlicePath(s); };
  recovery::SetSurvey survey;
  recovery::SurveySet(first.RecoveryPaths(), path, survey);
  EXPECT_FALSE(survey.found);
  EXPECT_EQ(survey.otherSet, 1);
  EXPECT_FALSE(sim::FileExists(first.SlicePath(1)));
  // Of another length too: refused as well, never used.
  sim::WriteBytes(first.SlicePath(first.n), thirdRecovery);
  recovery::SurveySet(first.RecoveryPaths(), path, survey);
  EXPECT_FALSE(survey.found);
  EXPECT_EQ(survey.otherSet, 1);
}

TEST(RecoveryFiles, ASetWrittenWholeIsProtectedAsOneSlice) {
  RecoverySet set;
  ASSERT_TRUE(WriteSet(set, sim::MakeBytes(5000, 8, false), {kvtest::kFloppy}, 1));
  ASSERT_EQ(set.n, 1);
  ASSERT_TRUE(sim::FileExists(set.rig.shelf.PathOn(set.floppies[0], "lettre.bin.gz")));
  kv::RemoveFile(set.SlicePath(0).c_str());
  auto path = [&](int s) { return set.SlicePath(s); };
  recovery::SetSurvey survey;
  recovery::SurveySet(set.RecoveryPaths(), path, survey);
  ASSERT_TRUE(survey.found);
  ASSERT_EQ(recovery::RebuildSlices(survey, path, {0}).status, RebuildStatus::kOk);
  EXPECT_EQ(sim::ReadBytes(set.SlicePath(0)), set.original[0]);
}

TEST(RecoveryFiles, TheReaderRebuildsMissingSlicesIntoTheWorkArchive) {
  RecoverySet set;
  const std::string archiveBytes = sim::MakeBytes(40000, 12, false);
  ASSERT_TRUE(WriteSet(set, archiveBytes, {9000}, 2));
  ASSERT_EQ(set.n, 5);
  recovery::RecoveryHeader h;
  ASSERT_EQ(recovery::ReadRecoveryFile(set.SlicePath(set.n).c_str(), h), recovery::HeaderStatus::kOk);
  std::string work = set.rig.tmp / "work.gz";
  struct Case {
    const char* what;
    std::vector<int> absent;   // slices the reader never got (holes in the work archive)
    std::vector<int> garbled;  // slices read but damaged
    std::vector<int> lostRecovery;
    RebuildStatus expect;
    int asked;  // recovery files asked for
  };
  const Case cases[] = {
      {"one piece lost", {2}, {}, {}, RebuildStatus::kOk, 1},
      {"one lost, one damaged", {0}, {4}, {}, RebuildStatus::kOk, 2},
      {"recovery 1 lost: recovery 2 is used", {3}, {}, {1}, RebuildStatus::kOk, 2},
      {"nothing lost", {}, {}, {}, RebuildStatus::kOk, 0},
      {"three lost", {0, 1}, {2}, {}, RebuildStatus::kTooFew, 0},
      {"two lost, one recovery lost", {1, 3}, {}, {2}, RebuildStatus::kTooFew, 2},
  };
  for (const Case& c : cases) {
    std::string bytes = archiveBytes;
    std::vector<bool> present(static_cast<size_t>(set.n), true);
    for (int j : c.absent) {
      present[static_cast<size_t>(j)] = false;
      const recovery::SliceEntry& slice = h.slices[static_cast<size_t>(j)];
      std::fill_n(bytes.data() + slice.offset, slice.length, '\0');
    }
    for (int j : c.garbled) bytes[h.slices[static_cast<size_t>(j)].offset + 7] ^= 0x21;
    ASSERT_TRUE(sim::WriteBytes(work, bytes));
    for (int r : c.lostRecovery) kv::RemoveFile(set.SlicePath(set.n + r - 1).c_str());
    int asked = 0;
    std::vector<int> rebuilt;
    kv::FileHandle archive(kv::FileOpenReadWrite(work.c_str()));
    recovery::RebuildOutcome outcome = recovery::RebuildIntoArchive(
        h, present, archive.Get(),
        [&](int r) {
          ++asked;
          return kv::FileOpenRead(set.SlicePath(set.n + r - 1).c_str());
        },
        rebuilt);
    archive.Close();
    EXPECT_EQ(outcome.status, c.expect) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    if (c.expect == RebuildStatus::kOk) {
      EXPECT_EQ(sim::ReadBytes(work), archiveBytes) << c.what;
      std::vector<int> bad = c.absent;
      bad.insert(bad.end(), c.garbled.begin(), c.garbled.end());
      std::sort(bad.begin(), bad.end());
      EXPECT_EQ(rebuilt, bad) << c.what;
    } else {
      EXPECT_EQ(sim::ReadBytes(work), bytes) << c.what << ": the archive is left as it was";
      EXPECT_GE(outcome.shortfall, 1) << c.what;
    }
    for (int r : c.lostRecovery)
      sim::WriteBytes(set.SlicePath(set.n + r - 1), set.original[static_cast<size_t>(set.n + r - 1)]);
  }
}
