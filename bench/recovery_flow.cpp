// The long property run of recovery floppies through the real writer and reader on simulated floppies: random files
// up to 20 MB, random floppy sizes, K from 1 to 3, up to K floppies lost or damaged rebuilt exact, K + 1 refused.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "recovery/format.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "span/options.h"
#include "span/recovery_span.h"
#include "util/strings.h"

using namespace console;
using namespace span;

namespace {

// The name the archive gets from donnees.bin in Round, so the two must change together. An archive
// that fits one floppy carries exactly this name, a split one adds ".1" and so on.
const char kSet[] = "donnees.bin.gz";

struct SetFile {
  int floppy;
  std::string file;
  bool data;
};

// One round; false when the file read back is not the one written (or a
// refusal was expected and something was restored).
bool Round(unsigned seed, int& rebuilt, int& refused, long long& bytes) {
  // The seed decides each draw below, so adding, removing or reordering a pick changes what a
  // given seed tests.
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  sim::TempFolder tmp;
  sim::FloppyShelf shelf(tmp / "shelf");
  const int k = pick(1, 3);
  const int64_t capacity = pick(0, 3) == 0 ? 1457664 : pick(20000, 600000);
  sim::ScriptedUser user(shelf, capacity);
  TStringList memo;
  ConsoleOut.Bind(&memo);
  // One round in four up to 20 MB, the others up to 2 MB.
  const size_t length = static_cast<size_t>(pick(0, pick(0, 3) == 0 ? 20 * 1024 * 1024 : 2 * 1024 * 1024));
  const std::string content = sim::MakeBytes(length, seed, pick(0, 1) == 0);
  const std::string source = tmp / "donnees.bin", dest = tmp / "dest", work = tmp / "kelvane.gz";
  sim::MakeDirs(dest);
  sim::WriteBytes(source, content);
  shelf.Insert(shelf.AddBlank(capacity));
  // Set only around the drop: the read below and the next round start from 0 again.
  SetRecoveryFloppies(k);
  TStringList drop;
  drop.Add(source);
  FilesDropped(drop, false, dest.c_str(), work.c_str());
  SetRecoveryFloppies(0);
  std::vector<SetFile> set;
  for (int f = 0; f < shelf.Count(); ++f)
    for (const std::string& name : shelf.Files(f))
      set.push_back(SetFile{f, name, recovery::RecoveryIndexOfName(kSet, name) == 0});
  bool ok = true;
  // One data file and k recovery files are the least a set can hold. With fewer the round has
  // failed and nothing is harmed.
  if (set.size() < static_cast<size_t>(k + 1)) ok = false;
  // One round in ten harms k + 1 files, the others 0 to k: with k = 2, mostly 0, 1 or 2, sometimes
  // 3.
  const int harm = pick(0, 9) == 0 ? k + 1 : pick(0, k);
  std::vector<bool> lost(set.size(), false);
  // Shuffling first makes the leading entries a random choice without repeats; lost follows this
  // new order.
  std::shuffle(set.begin(), set.end(), rng);
  for (size_t i = 0; ok && i < static_cast<size_t>(harm) && i < set.size(); ++i) {
    std::string path = shelf.PathOn(set[i].floppy, set[i].file);
    bool whole = set[i].file == kSet;
    if (whole || pick(0, 1) == 0) {
      std::remove(path.c_str());
      lost[i] = true;
    } else {
      std::string b = sim::ReadBytes(path);
      // In a data piece the first 8 bytes, the total and offset ahead of the slice, are spared; a
      // recovery file may be hit anywhere.
      size_t at = static_cast<size_t>(pick(set[i].data ? 8 : 0, static_cast<int>(b.size()) - 1));
      // Flipping one bit always changes the byte and keeps the file's length. The file is not
      // marked lost, so the read may start from it.
      b[at] = static_cast<char>(b[at] ^ 0x10);
      sim::WriteBytes(path, b);
    }
  }
  user.lostFloppy = kv::kIdYes;
  user.hasRecovery = kv::kIdYes;
  // The read starts from floppy 1, or the whole archive, or else a recovery floppy.
  int first = -1, rank = 3;
  // Rank 3 is also the starting value, so later data pieces are never chosen. With ".1" deleted, a
  // recovery floppy (rank 1) is taken. first stays -1 only if ".1" and all the recovery files are
  // gone, which takes more than k losses.
  for (size_t i = 0; i < set.size(); ++i) {
    if (lost[i]) continue;
    int r = set[i].file == std::string(kSet) + ".1" || set[i].file == kSet ? 0 : set[i].data ? 3 : 1;
    if (r < rank) {
      rank = r;
      first = set[i].floppy;
    }
  }
  memo.Clear();
  if (first >= 0) shelf.Insert(first);
  TStringList files;
  LireKelvaneClick(files, false, dest.c_str(), work.c_str());
  // ConsoleOut outlives this call and memo does not, so it is unbound before returning.
  ConsoleOut.Bind(nullptr);
  const std::string restored = sim::ReadBytes(sim::JoinPath(dest, "donnees.bin"));
  // Checked apart from the content because length may be 0, when empty bytes alone would not prove
  // a file was restored.
  const bool there = sim::FileExists(sim::JoinPath(dest, "donnees.bin"));
  if (harm <= k) {
    ok = ok && there && restored == content;
    // Rounds with no harm count in neither total, so rebuilt, refused and failed may add up to
    // less than the rounds run.
    if (ok && harm > 0) ++rebuilt;
  } else {
    ok = ok && !there;
    if (ok) ++refused;
  }
  if (!ok) {
    std::printf("round %u: %zu bytes, floppies of %lld, K %d, %d harmed: FAILED\n", seed, length,
                static_cast<long long>(capacity), k, harm);
    for (const std::string& line : memo.Items()) std::printf("  %s\n", line.c_str());
  }
  bytes += static_cast<long long>(length);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 300;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--rounds")
      rounds = std::atoi(argv[i + 1]);
    else if (opt == "--seed")
      seed = static_cast<unsigned>(std::atoll(argv[i + 1]));
    else {
      std::fprintf(stderr, "bench_recovery_flow: unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  int rebuilt = 0, refused = 0, failed = 0;
  long long bytes = 0;
  auto start = std::chrono::steady_clock::now();
  // Each round has its own seed, printed on failure: "round 41" runs again alone with --seed 41
  // --rounds 1.
  for (int r = 0; r < rounds; ++r)
    if (!Round(seed + static_cast<unsigned>(r), rebuilt, refused, bytes)) ++failed;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "recovery flow: %d rounds (%.0f MB written and read), %d rebuilt exactly, %d refused, %d failed, %.1f s\n",
      rounds, static_cast<double>(bytes) / 1e6, rebuilt, refused, failed, seconds);
  std::printf("summary\trecovery flow rounds up to 20 MB\t%d rebuilt, %d refused\t%d failed\n", rebuilt, refused,
              failed);
  return failed == 0 ? 0 : 1;
}
