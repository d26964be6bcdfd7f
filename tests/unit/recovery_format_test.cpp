// The recovery file's header and name: its bytes, every way a header can be damaged, and names older readers ignore.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/wildcard.h"
#include "recovery/files.h"
#include "recovery/format.h"
#include "sim/files.h"
#include "span/names.h"
#include "texts/read.h"

using namespace span;

using recovery::HeaderStatus;
using recovery::RecoveryHeader;

namespace {

RecoveryHeader Sample() {
  RecoveryHeader h;
  h.totalLength = 3000000;
  h.trailerCrc = 0x11223344;
  h.trailerLength = 0x0055AA00;
  h.recoveryCount = 2;
  h.index = 1;
  h.sliceLength = 1457656;
  h.slices = {{0, 1457656, 0xCAFEBABE}, {1457656, 1457656, 0x01020304}, {2915312, 84688, 0xDEADBEEF}};
  h.recoveryCrcs = {0xAAAAAAAA, 0x55555555};
  return h;
}

HeaderStatus Parse(const std::string& bytes, RecoveryHeader& h) {
  return recovery::ParseHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), h);
}

void Put32(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The header's own CRC-32 made right again after a change, so that the check behind it is reached.
std::string Reseal(std::string s) {
  size_t size = s.size();
  uint32_t crc = recovery::Crc32(0, reinterpret_cast<const uint8_t*>(s.data()), size - 4);
  Put32(s, size - 4, crc);
  return s;
}

}  // namespace

TEST(RecoveryFormat, TheHeaderIsLaidOutAsDocumentedAndReadsBack) {
  RecoveryHeader h = Sample();
  std::string bytes = recovery::SerializeHeader(h);
  ASSERT_EQ(bytes.size(), recovery::HeaderSize(3, 2));
  EXPECT_EQ(bytes.size(), 32u + 3 * 12 + 2 * 4 + 4);
  // Magic, version 1, N = 3, K = 2, r = 1, the header's size (80), the identity.
  const std::string head("KVSEC\r\n\x1A\x01\x00\x03\x00\x02\x01\x50\x00", 16);
  EXPECT_EQ(bytes.substr(0, 16), head);
  EXPECT_EQ(bytes.substr(16, 4), std::string("\xC0\xC6\x2D\x00", 4));  // 3000000
  EXPECT_EQ(bytes.substr(20, 4), std::string("\x44\x33\x22\x11", 4));
  EXPECT_EQ(bytes.substr(28, 4), std::string("\xF8\x3D\x16\x00", 4));  // 1457656
  EXPECT_EQ(bytes.substr(44, 4), std::string("\xF8\x3D\x16\x00", 4));  // piece 2's offset
  RecoveryHeader back;
  size_t size = 0;
  ASSERT_EQ(recovery::ParseHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back, &size),
            HeaderStatus::kOk);
  EXPECT_EQ(size, bytes.size());
  EXPECT_TRUE(back.SameSet(h));
  EXPECT_EQ(back.index, 1);
  EXPECT_EQ(recovery::SerializeHeader(back), bytes);
  // Another index changes nothing but r and the CRC.
  RecoveryHeader second = h;
  second.index = 2;
  EXPECT_TRUE(second.SameSet(h));
  std::string other = recovery::SerializeHeader(second);
  ASSERT_EQ(other.size(), bytes.size());
  EXPECT_EQ(other[13], 2);
  EXPECT_EQ(other.substr(0, 13), bytes.substr(0, 13));
  EXPECT_EQ(other.substr(14, other.size() - 18), bytes.substr(14, bytes.size() - 18));
  EXPECT_NE(other.substr(other.size() - 4), bytes.substr(bytes.size() - 4));
}

TEST(RecoveryFormat, EveryDamagedOrCutHeaderIsRefused) {
  const std::string good = recovery::SerializeHeader(Sample());
  RecoveryHeader h;
  // Every cut: too short (or, within the magic, not a recovery file at all).
  for (size_t cut = 0; cut < good.size(); ++cut) {
    HeaderStatus st = Parse(good.substr(0, cut), h);
    EXPECT_NE(st, HeaderStatus::kOk) << cut;
    if (cut >= 8) {
      EXPECT_EQ(st, HeaderStatus::kTooShort) << cut;
    }
  }
  // Every single bit flipped anywhere is caught (by the CRC, or before it).
  for (size_t at = 0; at < good.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      std::string bad = good;
      bad[at] = static_cast<char>(bad[at] ^ (1 << bit));
      EXPECT_NE(Parse(bad, h), HeaderStatus::kOk) << at << ":" << bit;
    }
  // A longer buffer (the recovery slice follows) reads the same header.
  EXPECT_EQ(Parse(good + std::string(100, 'x'), h), HeaderStatus::kOk);
}

TEST(RecoveryFormat, WrongCountsAndTablesAreRefusedEvenUnderAGoodCrc) {
  const std::string good = recovery::SerializeHeader(Sample());
  struct Case {
    const char* what;
    size_t at;
    size_t width;
    uint32_t value;
    HeaderStatus expect;
  };
  const Case cases[] = {
      {"magic", 0, 1, 'X', HeaderStatus::kBadMagic},
      {"version 2", 8, 2, 2, HeaderStatus::kBadVersion},
      {"no data slice", 10, 2, 0, HeaderStatus::kBadCounts},
      {"N past the field", 10, 2, 255, HeaderStatus::kBadCounts},
      {"header size of another N", 10, 2, 4, HeaderStatus::kBadCounts},
      {"K = 0", 12, 1, 0, HeaderStatus::kBadCounts},
      {"K past the limit", 12, 1, 33, HeaderStatus::kBadCounts},
      {"r = 0", 13, 1, 0, HeaderStatus::kBadCounts},
      {"r > K", 13, 1, 3, HeaderStatus::kBadCounts},
      {"header size field", 14, 2, 81, HeaderStatus::kBadCounts},
      {"total past 2 GiB", 16, 4, 0x80000000u, HeaderStatus::kBadTable},
      {"total shorter than the slices", 16, 4, 2999999, HeaderStatus::kBadTable},
      {"total longer than the slices", 16, 4, 3000001, HeaderStatus::kBadTable},
      {"recovery length not the longest slice", 28, 4, 1457657, HeaderStatus::kBadTable},
      {"first slice not at 0", 32, 4, 1, HeaderStatus::kBadTable},
      {"gap before slice 2", 44, 4, 1457657, HeaderStatus::kBadTable},
      {"overlap before slice 2", 44, 4, 1457655, HeaderStatus::kBadTable},
      {"empty slice", 48, 4, 0, HeaderStatus::kBadTable},
      {"slice past the end", 60, 4, 0xFFFFFFF0u, HeaderStatus::kBadTable},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    for (size_t i = 0; i < c.width; ++i) bad[c.at + i] = static_cast<char>(c.value >> (8 * i));
    RecoveryHeader h;
    // A wrong count changes where the CRC lies: the check of the counts comes first.
    EXPECT_EQ(Parse(Reseal(bad), h), c.expect) << c.what;
  }
  // A short archive has no trailer: a trailer on one is refused.
  RecoveryHeader tiny;
  tiny.totalLength = 5;
  tiny.recoveryCount = 1;
  tiny.index = 1;
  tiny.sliceLength = 5;
  tiny.slices = {{0, 5, 1}};
  tiny.recoveryCrcs = {2};
  RecoveryHeader h;
  EXPECT_EQ(Parse(recovery::SerializeHeader(tiny), h), HeaderStatus::kOk);
  tiny.trailerCrc = 1;
  EXPECT_EQ(Parse(recovery::SerializeHeader(tiny), h), HeaderStatus::kBadTable);
}

TEST(RecoveryFormat, AFileOfAnotherLengthThanHeaderAndSliceIsRefused) {
  sim::TempFolder tmp;
  RecoveryHeader h = Sample();
  h.totalLength = 300;
  h.sliceLength = 120;
  h.slices = {{0, 120, 1}, {120, 120, 2}, {240, 60, 3}};
  std::string path = tmp / "lettre.txt.gz-secours1";
  std::string file = recovery::SerializeHeader(h) + std::string(120, 'r');
  RecoveryHeader back;
  ASSERT_TRUE(sim::WriteBytes(path, file));
  EXPECT_EQ(recovery::ReadRecoveryFile(path.c_str(), back), HeaderStatus::kOk);
  ASSERT_TRUE(sim::WriteBytes(path, file.substr(0, file.size() - 1)));
  EXPECT_EQ(recovery::ReadRecoveryFile(path.c_str(), back), HeaderStatus::kBadLength);
  ASSERT_TRUE(sim::WriteBytes(path, file + "x"));
  EXPECT_EQ(recovery::ReadRecoveryFile(path.c_str(), back), HeaderStatus::kBadLength);
  ASSERT_TRUE(sim::WriteBytes(path, file.substr(0, 20)));
  EXPECT_EQ(recovery::ReadRecoveryFile(path.c_str(), back), HeaderStatus::kTooShort);
  EXPECT_EQ(recovery::ReadRecoveryFile((tmp / "none").c_str(), back), HeaderStatus::kTooShort);
  ASSERT_TRUE(sim::WriteBytes(path, "a piece of text, not a recovery file"));
  EXPECT_EQ(recovery::ReadRecoveryFile(path.c_str(), back), HeaderStatus::kBadMagic);
}

TEST(RecoveryFormat, TheNameTellsWhatItIsAndNoOlderMatchingRuleTakesIt) {
  const std::string target = "a:\\lettre.txt.gz";
  for (int r = 1; r <= 3; ++r) {
    std::string name = recovery::RecoveryFileName(target, r);
    EXPECT_EQ(name, target + "-secours" + std::to_string(r));
    EXPECT_EQ(recovery::RecoveryIndexOfName(target, name), r);
    // The dispatcher reads ".gz" at once and ".gz.1" as a series; the
    // replacement searches "lettre.txt.gz.*" and reads the number after ".gz.".
    EXPECT_FALSE(EndsWithNoCase(name, ".gz"));
    EXPECT_FALSE(EndsWithNoCase(name, ".gz.1"));
    int piece = 0;
    EXPECT_FALSE(SpanPieceNumber(name, piece));
    EXPECT_FALSE(kv::WildcardMatch("lettre.txt.gz.*", FileNameOf(name).c_str()));
    EXPECT_FALSE(kv::WildcardMatch("lettre.txt.gz", FileNameOf(name).c_str()));
  }
  EXPECT_EQ(recovery::RecoveryIndexOfName(target, "A:\\LETTRE.TXT.GZ-SECOURS2"), 2);
  for (const char* other : {"a:\\lettre.txt.gz-secours", "a:\\lettre.txt.gz-secours0", "a:\\lettre.txt.gz-secours01",
                            "a:\\lettre.txt.gz-secours1x", "a:\\lettre.txt.gz-secours33", "a:\\lettre.txt.gz.1",
                            "a:\\autre.txt.gz-secours1"})
    EXPECT_EQ(recovery::RecoveryIndexOfName(target, other), 0) << other;
  EXPECT_STREQ(recovery::HeaderStatusText(HeaderStatus::kBadCrc), texts::kRecoveryHeaderBadCrc);
}

TEST(RecoveryFormat, TheRoomKeptOnEachDataFloppyLetsTheRecoveryFileFitABlankOne) {
  std::mt19937 rng(3);
  for (int round = 0; round < 2000; ++round) {
    int k = 1 + static_cast<int>(rng() % 3);
    int64_t free = 1024 + static_cast<int64_t>(rng() % 1457664);
    int64_t total = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(round % 2 ? 30000000 : 3 * free));
    int64_t room = recovery::RecoveryRoomFor(total, free, k);
    int64_t slice = free - 8 - room;
    int64_t n = (total + slice - 1) / slice;
    if (room < 0) {
      // Only a set of more pieces than the code takes is refused.
      int64_t most = free - 8 - recovery::RecoveryRoom(recovery::kMaxSlices - k, k);
      EXPECT_GT(total, most * (recovery::kMaxSlices - k)) << total << " " << free;
      continue;
    }
    // Exactly the room of the set's N: the recovery file (header and the
    // longest slice) is as long as the longest piece could be.
    EXPECT_EQ(room, recovery::RecoveryRoom(static_cast<int>(n), k)) << total << " " << free;
    EXPECT_LE(static_cast<int64_t>(recovery::HeaderSize(static_cast<int>(n), k)) + std::min(slice, total), free);
  }
  EXPECT_EQ(recovery::RecoveryRoom(15, 3), 36 + 12 * 15 + 12 - 8);
  EXPECT_EQ(recovery::RecoveryRoomFor(20000000, 1024, 3), -1);
  EXPECT_EQ(recovery::RecoveryRoomFor(100, 1457664, 0), -1);
}
