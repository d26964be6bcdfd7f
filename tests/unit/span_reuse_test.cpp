// Floppies used again week after week: write-then-read rounds over a pool of floppies holding older pieces and user
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "span/names.h"
#include "tests/support/span_rig.h"
#include "tests/support/span_texts.h"

using namespace codec;
using namespace console;
using namespace span;

using kvtest::Header;
using kvtest::SpanRig;

namespace {

const char kBase[] = "rapport.doc.gz";  // the name of the set written every week

bool IsSetName(const std::string& name) {
  std::string lower = LowerCase(name);
  if (lower == kBase) return true;
  std::string prefix = std::string(kBase) + ".";
  if (lower.compare(0, prefix.size(), prefix) != 0 || lower.size() == prefix.size()) return false;
  std::string digits = lower.substr(prefix.size());
  if (digits[0] == '0') return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// The pieces of the archive `gz` on the shelf, by piece number (0: the whole
// archive), each with the floppy that holds it: a piece belongs to the set
// when its header gives the archive's length and its slice is the
// archive's bytes at its offset.
std::map<int, int> PiecesOfSet(const SpanRig& rig, const std::string& gz, const std::vector<int>& skip = {}) {
  std::map<int, int> pieces;
  for (int f = 0; f < rig.shelf.Count(); ++f) {
    if (std::find(skip.begin(), skip.end(), f) != skip.end()) continue;
    for (const std::string& name : rig.shelf.Files(f)) {
      if (name == kBase) {
        if (sim::ReadBytes(rig.shelf.PathOn(f, name)) == gz) pieces.emplace(0, f);
        continue;
      }
      if (!IsSetName(name) || name.compare(0, sizeof kBase - 1, kBase) != 0) continue;
      int number = std::stoi(name.substr(sizeof kBase));
      std::string piece = sim::ReadBytes(rig.shelf.PathOn(f, name));
      if (piece.size() < 8 || Le32(piece, 0) != static_cast<int32_t>(gz.size())) continue;
      size_t offset = static_cast<size_t>(Le32(piece, 4));
      if (offset + piece.size() - 8 <= gz.size() && gz.compare(offset, piece.size() - 8, piece, 8) == 0) {
        pieces.emplace(number, f);
      }
    }
  }
  return pieces;
}

struct Round {
  std::mt19937 rng;
  explicit Round(uint32_t seed) : rng(seed) {}
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
};

// One round: a pool of re-used floppies, one to three versions of the file
// written in turn onto them, sometimes one floppy lost and replaced, then
// the read button on the floppy of piece 1. The file read back is the last
// version, byte for byte; nothing but files of the set's name is touched.
void PlayRound(uint32_t seed) {
  SCOPED_TRACE("round " + std::to_string(seed));
  Round r(seed);
  SpanRig rig;
  // Files that are not the set's: the user's, and pieces of other names.
  std::map<std::pair<int, std::string>, std::string> others;
  std::vector<std::string> olderPieces;  // bytes of pieces of older versions, to put on floppies
  std::vector<int> order;                // the floppies in the order the user hands them out
  const int pool = r.Int(3, 6);
  for (int i = 0; i < pool; ++i) {
    int64_t capacity = r.Int(10000, 30000);
    int f = rig.shelf.AddBlank(capacity);
    order.push_back(f);
    int64_t used = 0;
    for (int n = r.Int(0, 5); n > 0; --n) {
      static const char* const kUser[] = {"notes.txt",         "rapport.doc",     "rapport.doc.gz.bak",
                                          "RAPPORT.DOC.GZ.01", "rapport.doc.txt", "photo.jpg"};
      static const char* const kOther[] = {"autre.xls.gz.1", "autre.xls.gz.2", "autre.xls.gz", "budget.gz.1"};
      static const char* const kOlder[] = {"rapport.doc.gz.1", "rapport.doc.gz.2", "RAPPORT.DOC.GZ.3",
                                           "rapport.doc.gz",   "Rapport.Doc.gz.1", "rapport.doc.gz.12"};
      int kind = r.Int(0, 2);
      std::string name = kind == 0 ? kUser[r.Int(0, 5)] : kind == 1 ? kOther[r.Int(0, 3)] : kOlder[r.Int(0, 5)];
      if (sim::FileExists(rig.shelf.PathOn(f, name))) continue;
      int64_t length = r.Int(100, static_cast<int>(capacity / 6));
      if (used + length > capacity * 6 / 10) break;
      std::string bytes = sim::MakeBytes(static_cast<size_t>(length), seed * 31 + static_cast<uint32_t>(n), false);
      if (kind == 2 && name != "rapport.doc.gz")
        bytes = Header(r.Int(1000, 200000), r.Int(0, 100000)) + bytes.substr(8);
      sim::WriteBytes(rig.shelf.PathOn(f, name), bytes);
      used += length;
      if (kind != 2) others[{f, name}] = bytes;
    }
  }
  size_t next = 0;
  rig.user.makeBlank = [&](int64_t) {
    if (next == order.size()) order.push_back(rig.shelf.AddBlank(r.Int(10000, 30000)));
    return order[next++];
  };
  std::string source = sim::JoinPath(rig.sources, "rapport.doc");
  std::string data, gz;
  const int versions = r.Int(1, 3);
  for (int v = 0; v < versions; ++v) {
    size_t length = static_cast<size_t>(r.Int(1000, 60000));
    data = sim::MakeBytes(length, seed * 7 + static_cast<uint32_t>(v), r.Chance(30));
    sim::WriteBytes(source, data);
    next = 1;
    rig.shelf.Insert(order[0]);
    rig.memo.Clear();
    rig.Drop({source});
    ASSERT_FALSE(rig.Lines().empty());
    std::string line = rig.Lines().back();
    ASSERT_EQ(line.compare(line.size() - 3, 3, " ok"), 0) << line;
    gz = sim::ReadBytes(rig.work);
    olderPieces.push_back(gz.substr(0, std::min<size_t>(gz.size(), 3000)));
  }
  std::map<int, int> pieces = PiecesOfSet(rig, gz);
  ASSERT_FALSE(pieces.empty());
  const bool whole = pieces.count(0) > 0;
  const int count = whole ? 1 : static_cast<int>(pieces.size());
  if (!whole) {
    ASSERT_EQ(pieces.rbegin()->first, count) << "pieces 1 to " << count;
  }
  // Every floppy of the set holds no other file of the set's name.
  for (const auto& p : pieces)
    for (const std::string& name : rig.shelf.Files(p.second)) {
      if (!IsSetName(name)) continue;
      int number = name == kBase ? 0 : name.compare(0, sizeof kBase - 1, kBase) == 0 ? std::stoi(name.substr(15)) : -1;
      auto it = pieces.find(number);
      EXPECT_TRUE(it != pieces.end() && it->second == p.second) << rig.shelf.Name(p.second) << "/" << name;
    }

  std::vector<int> lost;
  if (!whole && count >= 2 && r.Chance(35)) {
    // Floppy k is lost; the floppy before it also holds an older piece of
    // the name, under another number; the replacement floppy is a used one.
    int k = r.Int(2, count);
    int preceding = pieces[k - 1], gone = pieces[k];
    int other = r.Int(1, 9);
    if (other == k - 1) other = k + 9;
    sim::WriteBytes(rig.shelf.PathOn(preceding, std::string(kBase) + "." + std::to_string(other)),
                    Header(r.Int(1000, 200000), 0) + olderPieces[0]);
    std::string mine = sim::MakeBytes(static_cast<size_t>(r.Int(50, 500)), seed + 5, false);
    // As large as the floppies around it, so that the replacement leaves no hole.
    int64_t room = std::max(rig.shelf.Capacity(gone), rig.shelf.Capacity(preceding));
    int fresh = rig.shelf.AddBlank(room + static_cast<int64_t>(mine.size()));
    sim::WriteBytes(rig.shelf.PathOn(fresh, "mes-notes.txt"), mine);
    others[{fresh, "mes-notes.txt"}] = mine;
    sim::WriteBytes(rig.shelf.PathOn(fresh, "rapport.doc.gz.1"), Header(70000, 0) + olderPieces.back());
    for (const std::string& name : rig.shelf.Files(gone)) sim::WriteBytes(rig.shelf.PathOn(gone, name), "");
    for (auto it = others.begin(); it != others.end();) it = it->first.first == gone ? others.erase(it) : ++it;
    lost.push_back(gone);
    rig.user.replaceFirst = kv::kIdNo;
    rig.user.precedingFloppy = preceding;
    rig.user.replacementFloppy = fresh;
    rig.memo.Clear();
    rig.Drop({source}, true);
    ASSERT_FALSE(rig.Lines().empty());
    std::string line = rig.Lines().back();
    std::string tail = " " + kvtest::Pieces(k, k) + kvtest::Ok();
    std::string head = source + " " + texts::kSpanCompression + texts::kSpanWriting;
    EXPECT_EQ(line.compare(0, head.size(), head), 0) << line;
    EXPECT_EQ(line.compare(line.size() - tail.size(), tail.size(), tail), 0) << line;
    pieces = PiecesOfSet(rig, gz, lost);
    ASSERT_EQ(pieces.count(k), 1u);
    EXPECT_EQ(pieces[k], fresh);
  }

  // The read button, the floppy of piece 1 in the drive; the user puts in
  // the floppy of the set for each piece asked for.
  rig.user.pieceFloppy = [&](const std::string& piece) {
    std::string prefix = std::string("a:\\") + kBase + ".";
    if (LowerCase(piece).compare(0, prefix.size(), prefix) != 0) return -1;
    auto it = pieces.find(std::atoi(piece.c_str() + prefix.size()));
    return it == pieces.end() ? -1 : it->second;
  };
  int first = whole ? pieces[0] : pieces[1];
  std::vector<std::string> onFirst = rig.shelf.Files(first);
  rig.shelf.Insert(first);
  rig.memo.Clear();
  rig.ReadButton();
  EXPECT_EQ(sim::ReadBytes(sim::JoinPath(rig.dest, "rapport.doc")), data);
  std::string said = whole ? console::FormatText(texts::kReadAndDecompress, "a:\\rapport.doc.gz") + kvtest::Ok()
                           : console::FormatText(texts::kSpanReading, "a:\\rapport.doc.gz") + kvtest::Pieces(1, 1);
  bool found = false;
  for (const std::string& line : rig.Lines()) found = found || line.compare(0, said.size(), said) == 0;
  EXPECT_TRUE(found) << rig.AllText();
  // No first piece, no whole archive of the floppy is left aside without a word.
  for (const std::string& name : onFirst) {
    if (!EndsWithNoCase(name, ".gz") && !EndsWithNoCase(name, ".gz.1")) continue;
    std::string start = "a:\\" + (EndsWithNoCase(name, ".gz") ? name : name.substr(0, name.size() - 2)) + " ";
    bool named = false;
    for (const std::string& line : rig.Lines()) named = named || line.compare(0, start.size(), start) == 0;
    EXPECT_TRUE(named) << name << "\n" << rig.AllText();
  }
  // Nothing of the user's, nor of other names, was touched.
  for (const auto& o : others)
    EXPECT_EQ(sim::ReadBytes(rig.shelf.PathOn(o.first.first, o.first.second)), o.second)
        << rig.shelf.Name(o.first.first) << "/" << o.first.second;
  for (const std::string& name : sim::ListFolder(rig.dest))
    EXPECT_EQ(name.find("kelvane-restauration"), std::string::npos) << name;
}

// 300 rounds natively, a few seconds in all; under Wine, where every file
// call costs a trip to its server, the first 30 of them.
#ifdef _WIN32
constexpr uint32_t kRounds = 30;
#else
constexpr uint32_t kRounds = 300;
#endif

TEST(ReusedFloppies, EveryWriteReadsBackAsTheLastVersionAndNothingElseIsTouched) {
  for (uint32_t seed = 1; seed <= kRounds; ++seed) {
    PlayRound(seed);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
