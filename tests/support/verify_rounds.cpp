// The verify property run: random sets on simulated floppies, one floppy damaged per round, verify's words checked.
#include "tests/support/verify_rounds.h"

#include <cstdio>
#include <map>
#include <set>

#include "span/verify.h"
#include "tests/support/span_rig.h"
#include "texts/read.h"

using namespace codec;
using namespace console;
using namespace span;

namespace kvtest {

namespace {

// Xorshift generator whose whole state is one 32-bit word, so a seed fixes the sequence of draws.
// The sizes, choices and damaged bytes of a round come from it in call order; adding, dropping or
// moving a draw changes what every later draw of that seed yields.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // A number in [low, high].
  int64_t In(int64_t low, int64_t high) { return low + static_cast<int64_t>(Next() % (high - low + 1)); }

 private:
  uint32_t s_;
};

// Indexed by kind number, so the order must match the cases of Damage. Kind 8, the lost piece, has
// its name here but is carried out in RunVerifyRound.
const char* const kKinds[kDamageKinds] = {
    "one byte changed",         "a run overwritten",       "a run zeroed",
    "total length changed",     "slice offset changed",    "piece cut short",
    "cut inside its header",    "bytes appended",          "piece lost",
    "piece of another version", "piece of another floppy", "one byte inserted",
};

// Floppy numbers named by a summary such as "remplacer la disquette 2 et la
// disquette 3 (...": every number between "remplacer la disquette" and "(".
std::vector<int> NumbersAfter(const std::string& line, const std::string& lead) {
  std::vector<int> numbers;
  size_t at = line.find(lead);
  if (at == std::string::npos) return numbers;
  // The search starts at the lead, so an earlier parenthesis does not count; without one the rest
  // of the line is taken.
  size_t end = line.find('(', at);
  std::string part =
      line.substr(at + lead.size(), end == std::string::npos ? std::string::npos : end - at - lead.size());
  int n = 0;
  bool in = false;
  // The added space closes a number that ends the text: "2 et la disquette 3" gives 2 and 3.
  for (char c : part + " ") {
    if (c >= '0' && c <= '9') {
      n = n * 10 + (c - '0');
      in = true;
    } else if (in) {
      numbers.push_back(n);
      n = 0;
      in = false;
    }
  }
  return numbers;
}

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The words of a summary that place the damage on a floppy or one before it
// ("... sur la disquette 3 ou une disquette précédente (...").
std::string OrOneBefore() {
  const std::string summary = texts::kVerifyStreamFault;
  // The 3 skips "%d " itself, so the result starts at the word after the floppy number and stops
  // before the parenthesis.
  const size_t from = summary.find("%d ") + 3;
  return summary.substr(from, summary.find(" (", from) - from);
}

// The verdict words of a floppy line that name the floppy as damaged.
bool NamesItsFloppy(const std::string& line) {
  // The space put before each verdict makes it match only at the start of a word.
  for (const char* word : {texts::kReadWhyUnreadable, texts::kVerdictMissing, texts::kVerdictBadHeader,
                           texts::kVerdictIncomplete, texts::kVerdictDamaged})
    if (Has(line, std::string(" ") + word)) return true;
  return false;
}

// Returns a damaged copy of a piece, which is an 8-byte span header followed by its slice; the
// slice must hold at least one byte. Kinds 9 and 10 ignore the piece and return the substitute
// passed in, and a kind without a case returns the piece unchanged.
std::string Damage(int kind, const std::string& piece, const std::string& other, const std::string& neighbour,
                   Rng& rng) {
  std::string s = piece;
  const int64_t slice = static_cast<int64_t>(s.size()) - 8;
  switch (kind) {
    case 0: {
      size_t at = static_cast<size_t>(rng.In(8, static_cast<int64_t>(s.size()) - 1));
      // The mask lies in 1 to 255, never 0, so the chosen slice byte always changes.
      s[at] = static_cast<char>(s[at] ^ static_cast<char>(1 + rng.In(0, 254)));
      return s;
    }
    case 1:
    case 2: {
      // The run is at most 4096 bytes and never longer than the slice, which keeps the start
      // position below in range. With a 108-byte piece and a run of 100, the only start is 8.
      // Zeroing bytes that are already zero changes nothing, one reason the round judges by what
      // reading restores and not by the kind.
      int64_t length = rng.In(1, slice < 4096 ? slice : 4096);
      size_t at = static_cast<size_t>(rng.In(8, static_cast<int64_t>(s.size()) - length));
      for (int64_t i = 0; i < length; ++i)
        s[at + static_cast<size_t>(i)] = kind == 1 ? static_cast<char>(rng.Next()) : '\0';
      return s;
    }
    case 3:
    case 4: {
      // Bytes 0 to 3 hold the total length and 4 to 7 the slice offset, so kind 4 shifts the draw
      // by four.
      size_t at = static_cast<size_t>(rng.In(0, 3)) + (kind == 4 ? 4 : 0);
      // Adding 1 to 255 modulo 256 cannot give the same byte back.
      s[at] = static_cast<char>(s[at] + static_cast<char>(rng.In(1, 255)));
      return s;
    }
    case 5:
      // Keeps the header and at most all but one byte of the slice, so something is always lost.
      return s.substr(0, static_cast<size_t>(8 + rng.In(0, slice - 1)));
    case 6:
      return s.substr(0, static_cast<size_t>(rng.In(0, 7)));
    case 7: {
      int64_t n = rng.In(1, 5000);
      for (int64_t i = 0; i < n; ++i) s.push_back(static_cast<char>(rng.Next()));
      return s;
    }
    case 9:
      return other;
    case 10:
      return neighbour;
    case 11:
      // The upper bound is the size itself, so the new byte may also land after the last one.
      s.insert(static_cast<size_t>(rng.In(8, static_cast<int64_t>(s.size()))), 1, static_cast<char>(rng.Next()));
      return s;
  }
  return s;
}

// Writes `data` as plan.dwg over blank floppies of `capacity` bytes; the
// shelf numbers of its floppies, in order.
std::vector<int> WriteSet(SpanRig& rig, const std::string& source, int64_t capacity) {
  std::vector<int> floppies = {rig.InsertBlank(capacity)};
  rig.user.blankCapacity = capacity;
  // The user's list of blanks keeps growing over the rig's life, so only those added from this
  // index on belong to this set. The first floppy is inserted here by hand and is counted
  // separately.
  size_t before = rig.user.Blanks().size();
  rig.Drop({source});
  for (size_t i = before; i < rig.user.Blanks().size(); ++i) floppies.push_back(rig.user.Blanks()[i]);
  return floppies;
}

}  // namespace

const char* DamageKindName(int kind) { return kind >= 0 && kind < kDamageKinds ? kKinds[kind] : "?"; }

// Writes an older and a current set, damages one floppy of the current one, runs verify, then
// reads the same floppies to learn the truth that verify's words are held against.
VerifyRound RunVerifyRound(uint32_t seed) {
  VerifyRound r;
  r.seed = seed;
  Rng rng(seed);
  SpanRig rig;
  bool text = rng.In(0, 1) == 1;
  size_t size = static_cast<size_t>(rng.In(text ? 300000 : 150000, text ? 1500000 : 600000));
  int64_t capacity = rng.In(text ? 50000 : 120000, text ? 150000 : 300000);
  std::string data = sim::MakeBytes(size, seed, text);
  std::string source = rig.Source("plan.dwg", data);
  // An older version of the same file, written on floppies of its own.
  std::string older = data;
  // Flips bits in every 997th byte of the second half: the older file has the same length and
  // first half but differs later.
  for (size_t i = older.size() / 2; i < older.size(); i += 997) older[i] = static_cast<char>(older[i] ^ 0x5A);
  // A separate folder lets both sources be called plan.dwg, so their pieces get matching names.
  std::string olderFolder = sim::JoinPath(rig.sources, "ancien");
  sim::MakeDirs(olderFolder);
  std::string olderSource = sim::JoinPath(olderFolder, "plan.dwg");
  sim::WriteBytes(olderSource, older);
  std::vector<int> old = WriteSet(rig, olderSource, capacity);
  std::vector<int> set = WriteSet(rig, source, capacity);
  r.floppies = static_cast<int>(set.size());
  r.kind = static_cast<int>(rng.In(0, kDamageKinds - 1));
  // A set of one floppy has no neighbour to lend a piece, so the round changes one byte instead.
  if (r.kind == 10 && r.floppies < 2) r.kind = 0;
  r.damaged = static_cast<int>(rng.In(1, r.floppies));
  r.original = rng.In(0, 1) == 1;

  auto pieceName = [&](int n) {
    return r.floppies == 1 ? std::string("plan.dwg.gz") : "plan.dwg.gz." + std::to_string(n);
  };
  const std::string name = pieceName(r.damaged);
  const std::string path = rig.shelf.PathOn(set[static_cast<size_t>(r.damaged - 1)], name);
  std::string otherPiece;
  if (r.damaged <= static_cast<int>(old.size()))
    otherPiece = sim::ReadBytes(rig.shelf.PathOn(old[static_cast<size_t>(r.damaged - 1)], name));
  std::string neighbour;
  if (r.floppies >= 2) {
    // Floppy 1 borrows from floppy 2, any other from the one before it.
    int n = r.damaged == 1 ? 2 : r.damaged - 1;
    neighbour = sim::ReadBytes(rig.shelf.PathOn(set[static_cast<size_t>(n - 1)], pieceName(n)));
  }
  // The older set's floppies leave the shelf's reach: only the damaged one
  // lent a piece.
  for (int f : old)
    for (const std::string& file : rig.shelf.Files(f)) std::remove(rig.shelf.PathOn(f, file).c_str());
  if (r.kind == 8) {
    std::remove(path.c_str());
  } else {
    std::string piece = sim::ReadBytes(path);
    // The older set may have fewer floppies and so no piece of this number; the round then falls
    // back to one changed byte.
    if (r.kind == 9 && otherPiece.empty()) r.kind = 0;
    sim::WriteBytes(path, Damage(r.kind, piece, otherPiece, neighbour, rng));
  }

  // Cleared after the sets are written, so the captured lines are those of verify alone.
  rig.memo.Clear();
  rig.shelf.Insert(set[0]);
  r.intact = VerifyDriveA(r.original ? source.c_str() : nullptr, rig.work.c_str()) == kSetIntact;
  std::vector<std::string> lines = rig.Lines();
  r.text = rig.AllText();

  rig.memo.Clear();
  rig.shelf.Insert(set[0]);
  std::string restored = sim::JoinPath(rig.dest, "plan.dwg");
  // Removed before the read, so that finding the file afterwards means this read produced it.
  std::remove(restored.c_str());
  rig.ReadButton();
  r.readOk = sim::FileExists(restored);
  r.readRestored = r.readOk && sim::ReadBytes(restored) == data;

  // Without the original, a sound set of another version is intact as far
  // as anyone can tell; with it, only the file written is.
  auto wrong = [&r](const std::string& what) { r.wrong.push_back(what); };
  const bool truth = r.original ? r.readRestored : r.readOk;
  if (r.intact != truth)
    wrong(r.intact ? "verify says intact, reading does not restore the file"
                   : "reading restores the file, verify says it is not intact");
  std::string summary = lines.empty() ? std::string() : lines.back();
  std::set<int> named;
  for (const std::string& line : lines) {
    int n = 0;
    if (std::sscanf(line.c_str(), "disquette %d : ", &n) != 1) continue;
    if (n < 1 || n > r.floppies) wrong("a line for a floppy that never existed: " + line);
    if (NamesItsFloppy(line)) named.insert(n);
    // Calling the damaged floppy good counts as wrong only when the damage did harm.
    if (n == r.damaged && !truth && Has(line, std::string(" ") + texts::kVerdictGood))
      wrong("the damaged floppy called good: " + line);
  }
  for (int n : NumbersAfter(summary, "remplacer la disquette ")) named.insert(n);
  // A set, so a floppy named both in its own line and in the summary is reported once.
  for (int n : named)
    if (n != r.damaged)
      wrong("floppy " + std::to_string(n) + " named, floppy " + std::to_string(r.damaged) + " was damaged");
  std::vector<int> before = NumbersAfter(summary, "sur la disquette ");
  // "Floppy N or one before it" holds when N is at or past the damaged floppy and within the set:
  // with floppy 2 of 3 damaged, 2 and 3 pass and 1 is wrong.
  if (Has(summary, OrOneBefore()) && !before.empty() && (before[0] < r.damaged || before[0] > r.floppies))
    wrong("damage placed at or before floppy " + std::to_string(before[0]) + ", floppy " + std::to_string(r.damaged) +
          " was damaged");
  return r;
}

}  // namespace kvtest
