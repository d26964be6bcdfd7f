// The recovery code in memory: slices encoded in streamed chunks, every pattern of up to K lost slices rebuilt
// byte-identical, K + 1 refused, memory bounded by the slices it must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "recovery/encoder.h"
#include "recovery/rebuild.h"

using recovery::Rebuilder;
using recovery::RebuildStatus;
using recovery::RecoveryEncoder;
using recovery::RecoveryHeader;

namespace {

using Bytes = std::vector<uint8_t>;

struct Set {
  Bytes archive;
  std::vector<uint32_t> lengths;  // data slices
  int k = 1;
  RecoveryHeader header;      // of recovery file 1
  std::vector<Bytes> slices;  // N data slices then K recovery slices
};

// Cuts an archive into slices as floppies of random capacities would: all
// one size (the usual set), or each its own size.
std::vector<uint32_t> CutSlices(std::mt19937& rng, uint32_t total, int maxSlices) {
  std::vector<uint32_t> lengths;
  if (total == 0) return lengths;
  bool sameSize = rng() % 2 == 0;
  uint32_t size = 1 + static_cast<uint32_t>(rng() % std::max<uint32_t>(1, total));
  uint32_t at = 0;
  while (at < total) {
    uint32_t length = sameSize ? size : 1 + static_cast<uint32_t>(rng() % std::max<uint32_t>(1, 2 * total / 3));
    if (static_cast<int>(lengths.size()) == maxSlices - 1) length = total - at;
    length = std::min(length, total - at);
    lengths.push_back(length);
    at += length;
  }
  return lengths;
}

// Encodes the set, feeding each slice in random chunks.
void Encode(std::mt19937& rng, Set& set) {
  RecoveryEncoder encoder(set.k);
  uint32_t at = 0;
  for (uint32_t length : set.lengths) {
    ASSERT_TRUE(encoder.BeginSlice(at, length));
    uint32_t fed = 0;
    while (fed < length) {
      uint32_t part =
          std::min<uint32_t>(length - fed, static_cast<uint32_t>(rng() % 3 == 0 ? 1 + rng() % 9 : 1 + rng() % 5000));
      ASSERT_TRUE(encoder.Feed(set.archive.data() + at + fed, part));
      fed += part;
    }
    ASSERT_TRUE(encoder.EndSlice());
    at += length;
  }
  ASSERT_TRUE(encoder.Finish(at));
  set.header = encoder.Header(1);
  set.slices.clear();
  at = 0;
  for (uint32_t length : set.lengths) {
    set.slices.emplace_back(set.archive.data() + at, set.archive.data() + at + length);
    at += length;
  }
  for (int r = 1; r <= set.k; ++r) set.slices.push_back(encoder.Data(r));
  // K buffers of the longest slice, and a constant.
  uint32_t longest = *std::max_element(set.lengths.begin(), set.lengths.end());
  EXPECT_LE(encoder.MemoryBytes(), static_cast<size_t>(set.k) * longest + 4096 + 12 * set.lengths.size());
}

Set MakeSet(std::mt19937& rng, uint32_t total, int k, int maxSlices = 200) {
  Set set;
  set.k = k;
  set.archive.resize(total);
  for (auto& b : set.archive) b = static_cast<uint8_t>(rng());
  set.lengths = CutSlices(rng, total, maxSlices);
  return set;
}

// Rebuilds `lost` from the others; returns the status and checks the bytes.
RebuildStatus RebuildAndCheck(std::mt19937& rng, const Set& set, const std::vector<int>& lost) {
  const int n = static_cast<int>(set.lengths.size());
  std::vector<bool> good(static_cast<size_t>(n + set.k), true);
  for (int s : lost) good[static_cast<size_t>(s)] = false;
  Rebuilder rebuilder;
  RebuildStatus status = rebuilder.Prepare(set.header, good, lost);
  if (status != RebuildStatus::kOk) return status;
  EXPECT_EQ(static_cast<int>(rebuilder.Sources().size()), n);
  // Sources in any order, each in random chunks.
  std::vector<int> order = rebuilder.Sources();
  std::shuffle(order.begin(), order.end(), rng);
  for (int s : order) {
    EXPECT_TRUE(good[static_cast<size_t>(s)]);
    EXPECT_TRUE(rebuilder.BeginSource(s));
    const Bytes& bytes = set.slices[static_cast<size_t>(s)];
    size_t fed = 0;
    while (fed < bytes.size()) {
      size_t part = std::min<size_t>(bytes.size() - fed, 1 + rng() % 7000);
      EXPECT_TRUE(rebuilder.Feed(bytes.data() + fed, part));
      fed += part;
    }
    EXPECT_TRUE(rebuilder.EndSource()) << "source " << s;
  }
  EXPECT_TRUE(rebuilder.Finish());
  for (int s : lost) {
    const uint8_t* out = rebuilder.Target(s);
    EXPECT_NE(out, nullptr);
    if (!out) continue;
    EXPECT_EQ(Bytes(out, out + rebuilder.TargetLength(s)), set.slices[static_cast<size_t>(s)]) << "slice " << s;
  }
  EXPECT_LE(rebuilder.MemoryBytes(),
            lost.size() * set.header.sliceLength + 4096 + 12 * set.lengths.size() + set.lengths.size() * lost.size());
  return status;
}

void ForEachLoss(int total, int most, std::vector<int>& pick, const std::function<void(const std::vector<int>&)>& f,
                 int from = 0) {
  if (!pick.empty()) f(pick);
  if (static_cast<int>(pick.size()) == most) return;
  for (int s = from; s < total; ++s) {
    pick.push_back(s);
    ForEachLoss(total, most, pick, f, s + 1);
    pick.pop_back();
  }
}

}  // namespace

TEST(RecoveryCode, EveryPatternOfUpToKLostSlicesIsRebuiltExactly) {
  // Random sets of a few bytes to 60 KB; every loss pattern of data and
  // recovery slices when the set has at most 12 slices, else 40 random
  // patterns of each size; K + 1 losses refused with a shortfall of one.
  std::mt19937 rng(20261221);
  int patterns = 0;
  for (int round = 0; round < 200; ++round) {
    const int k = 1 + round % 3;
    uint32_t total = round % 5 == 0 ? 1 + rng() % 64 : 1 + rng() % 60000;
    Set set = MakeSet(rng, total, k, 1 + static_cast<int>(rng() % 20));
    Encode(rng, set);
    const int n = static_cast<int>(set.lengths.size());
    const int all = n + k;
    ASSERT_EQ(set.header.DataCount(), n);
    ASSERT_EQ(set.header.totalLength, total);
    std::vector<int> pick;
    if (all <= 12) {
      ForEachLoss(all, k + 1, pick, [&](const std::vector<int>& lost) {
        ++patterns;
        RebuildStatus st = RebuildAndCheck(rng, set, lost);
        EXPECT_EQ(st, static_cast<int>(lost.size()) <= k ? RebuildStatus::kOk : RebuildStatus::kTooFew);
      });
    } else {
      for (int size = 1; size <= k + 1; ++size)
        for (int i = 0; i < 40; ++i) {
          std::vector<int> lost;
          while (static_cast<int>(lost.size()) < size) {
            int s = static_cast<int>(rng() % static_cast<unsigned>(all));
            if (std::find(lost.begin(), lost.end(), s) == lost.end()) lost.push_back(s);
          }
          ++patterns;
          EXPECT_EQ(RebuildAndCheck(rng, set, lost), size <= k ? RebuildStatus::kOk : RebuildStatus::kTooFew);
        }
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(patterns, 5000);
}

TEST(RecoveryCode, OneRecoverySliceIsTheXorOfTheDataSlicesPaddedWithZeros) {
  std::mt19937 rng(5);
  Set set = MakeSet(rng, 10000, 1);
  set.lengths = {4000, 4000, 1500, 500};
  Encode(rng, set);
  Bytes parity(4000, 0);
  for (size_t j = 0; j < 4; ++j)
    for (size_t i = 0; i < set.slices[j].size(); ++i) parity[i] ^= set.slices[j][i];
  EXPECT_EQ(set.slices[4], parity);
  EXPECT_EQ(set.header.sliceLength, 4000u);
  // The identity: the archive's length and its last 8 bytes (the gzip trailer).
  const uint8_t* t = set.archive.data() + 10000 - 8;
  EXPECT_EQ(set.header.trailerCrc, static_cast<uint32_t>(t[0] | t[1] << 8 | t[2] << 16 | uint32_t(t[3]) << 24));
  EXPECT_EQ(set.header.trailerLength, static_cast<uint32_t>(t[4] | t[5] << 8 | t[6] << 16 | uint32_t(t[7]) << 24));
}

TEST(RecoveryCode, KPlusOneLossesAreRefusedWithTheShortfall) {
  std::mt19937 rng(9);
  for (int k = 1; k <= 3; ++k) {
    Set set = MakeSet(rng, 30000, k);
    set.lengths = {8000, 8000, 8000, 6000};
    Encode(rng, set);
    for (int extra = 1; extra <= 2; ++extra) {
      std::vector<bool> good(static_cast<size_t>(4 + k), true);
      std::vector<int> lost;
      for (int s = 0; s < k + extra; ++s) {
        good[static_cast<size_t>(s)] = false;
        lost.push_back(s);
      }
      Rebuilder rebuilder;
      std::vector<int> dataLost;
      for (int s : lost)
        if (s < 4) dataLost.push_back(s);
      EXPECT_EQ(rebuilder.Prepare(set.header, good, dataLost), RebuildStatus::kTooFew);
      EXPECT_EQ(rebuilder.Shortfall(), extra);
      EXPECT_TRUE(rebuilder.Sources().empty());
      EXPECT_FALSE(rebuilder.BeginSource(4));
    }
  }
}

TEST(RecoveryCode, ADamagedSourceOrAWrongCallStopsTheRebuild) {
  std::mt19937 rng(11);
  Set set = MakeSet(rng, 20000, 2);
  set.lengths = {7000, 7000, 6000};
  Encode(rng, set);
  std::vector<bool> good(5, true);
  good[1] = false;
  Rebuilder rebuilder;
  // A target that is good, twice, or out of range is a caller's fault.
  EXPECT_EQ(rebuilder.Prepare(set.header, good, {0}), RebuildStatus::kBadRequest);
  EXPECT_EQ(rebuilder.Prepare(set.header, good, {1, 1}), RebuildStatus::kBadRequest);
  EXPECT_EQ(rebuilder.Prepare(set.header, good, {9}), RebuildStatus::kBadRequest);
  EXPECT_EQ(rebuilder.Prepare(set.header, std::vector<bool>(3, true), {}), RebuildStatus::kBadRequest);
  // A source whose bytes are not the header's CRC-32: refused at its end.
  ASSERT_EQ(rebuilder.Prepare(set.header, good, {1}), RebuildStatus::kOk);
  Bytes bad = set.slices[0];
  bad[100] ^= 0x40;
  ASSERT_TRUE(rebuilder.BeginSource(0));
  ASSERT_TRUE(rebuilder.Feed(bad.data(), bad.size()));
  EXPECT_FALSE(rebuilder.EndSource());
  EXPECT_TRUE(rebuilder.Failed());
  EXPECT_FALSE(rebuilder.Finish());
  EXPECT_EQ(rebuilder.Target(1), nullptr);
  // Too many bytes, a source not asked for, a source fed twice, an early Finish.
  ASSERT_EQ(rebuilder.Prepare(set.header, good, {1}), RebuildStatus::kOk);
  ASSERT_TRUE(rebuilder.BeginSource(0));
  ASSERT_TRUE(rebuilder.Feed(set.slices[0].data(), set.slices[0].size()));
  EXPECT_FALSE(rebuilder.Feed(set.slices[0].data(), 1));
  ASSERT_EQ(rebuilder.Prepare(set.header, good, {1}), RebuildStatus::kOk);
  EXPECT_FALSE(rebuilder.BeginSource(1));
  ASSERT_EQ(rebuilder.Prepare(set.header, good, {1}), RebuildStatus::kOk);
  ASSERT_TRUE(rebuilder.BeginSource(0));
  ASSERT_TRUE(rebuilder.Feed(set.slices[0].data(), set.slices[0].size()));
  ASSERT_TRUE(rebuilder.EndSource());
  EXPECT_FALSE(rebuilder.BeginSource(0));
  ASSERT_EQ(rebuilder.Prepare(set.header, good, {1}), RebuildStatus::kOk);
  EXPECT_FALSE(rebuilder.Finish());
}

TEST(RecoveryCode, TheEncoderRefusesSlicesOutOfOrderAndSetsItCannotCover) {
  const uint8_t bytes[16] = {1, 2, 3};
  {
    RecoveryEncoder e(0);
    EXPECT_TRUE(e.Failed());
    EXPECT_FALSE(e.BeginSlice(0, 4));
  }
  {
    RecoveryEncoder e(recovery::kMaxRecoveryCount + 1);
    EXPECT_TRUE(e.Failed());
  }
  {
    RecoveryEncoder e(2);
    EXPECT_FALSE(e.BeginSlice(5, 4));  // the first slice starts at 0
  }
  {
    RecoveryEncoder e(2);
    ASSERT_TRUE(e.BeginSlice(0, 4));
    EXPECT_FALSE(e.Feed(bytes, 5));  // past the slice
    EXPECT_FALSE(e.EndSlice());      // sticky
  }
  {
    RecoveryEncoder e(2);
    ASSERT_TRUE(e.BeginSlice(0, 4));
    ASSERT_TRUE(e.Feed(bytes, 3));
    EXPECT_FALSE(e.EndSlice());  // one byte short
  }
  {
    RecoveryEncoder e(1);
    EXPECT_FALSE(e.Finish(0));  // no slice: nothing to protect
  }
  {
    RecoveryEncoder e(1);
    ASSERT_TRUE(e.BeginSlice(0, 4));
    ASSERT_TRUE(e.Feed(bytes, 4));
    ASSERT_TRUE(e.EndSlice());
    EXPECT_FALSE(e.BeginSlice(3, 4));  // overlaps
  }
  {
    RecoveryEncoder e(1);
    ASSERT_TRUE(e.BeginSlice(0, 4));
    ASSERT_TRUE(e.Feed(bytes, 4));
    ASSERT_TRUE(e.EndSlice());
    EXPECT_FALSE(e.Finish(5));  // the set is longer than its slices
  }
  {
    // N + K <= 256: a set of 254 slices takes K = 2, not a 255th slice.
    RecoveryEncoder e(2);
    for (uint32_t j = 0; j < 254; ++j) {
      ASSERT_TRUE(e.BeginSlice(j, 1));
      ASSERT_TRUE(e.Feed(bytes, 1));
      ASSERT_TRUE(e.EndSlice());
    }
    EXPECT_FALSE(e.BeginSlice(254, 1));
  }
}
