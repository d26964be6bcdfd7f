// Speed and memory of the recovery floppies' code: encoding K = 3 recovery slices of a 20 MB set and rebuilding 3 lost
// floppies, in memory and on files, and a long property run over sets of up to 20 MB.
//
//   bench_recovery [--size MB] [--capacity BYTES] [--k K] [--reps N] [--rounds N] [--seed N]
//
// The set is --size MB (default 20) of bytes cut into slices as floppies of
// --capacity bytes (default 1457664) take them. The encoder is fed the
// slices in 32 KB chunks, as the writer copies them; the rebuild loses K
// data slices spread over the set (the first, one in the middle, the last)
// and rebuilds them from the others. Both print MB/s of the set (at least 50
// MB/s each is the aim) and the bytes they hold, beside the bound of K + 2
// slices. Then the same rebuild from piece files on disk (survey and CRC
// checks included). Then --rounds (default 40) random sets of 0 to 20 MB,
// random slices, K = 1 to 3, random losses of up to K slices rebuilt
// byte-identical and K + 1 refused; a failed round ends the program with
// status 1. Lines beginning with "summary\t" feed bench/run.sh.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "recovery/encoder.h"
#include "recovery/files.h"
#include "recovery/rebuild.h"
#include "sim/files.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

using Bytes = std::vector<uint8_t>;

struct Settings {
  long long sizeMb = 20;
  long long capacity = 1457664;
  int k = 3;
  int reps = 3;
  int rounds = 40;
  unsigned seed = 22;
};

constexpr size_t kChunk = 32768;

std::vector<uint32_t> Slices(uint32_t total, uint32_t slice) {
  std::vector<uint32_t> lengths;
  for (uint32_t at = 0; at < total; at += slice) lengths.push_back(std::min(slice, total - at));
  return lengths;
}

bool Encode(const Bytes& archive, const std::vector<uint32_t>& lengths, int k, recovery::RecoveryEncoder& encoder) {
  uint32_t at = 0;
  for (uint32_t length : lengths) {
    if (!encoder.BeginSlice(at, length)) return false;
    for (uint32_t fed = 0; fed < length; fed += static_cast<uint32_t>(kChunk))
      if (!encoder.Feed(archive.data() + at + fed, std::min<size_t>(kChunk, length - fed))) return false;
    if (!encoder.EndSlice()) return false;
    at += length;
  }
  (void)k;
  return encoder.Finish(at);
}

// Rebuilds `lost` from the others; false when the rebuild fails or differs.
bool Rebuild(const recovery::RecoveryHeader& h, const std::vector<const uint8_t*>& slices, const std::vector<int>& lost,
             bool check, size_t* memory, recovery::RebuildStatus* status = nullptr) {
  const int all = h.DataCount() + h.recoveryCount;
  std::vector<bool> good(static_cast<size_t>(all), true);
  for (int s : lost) good[static_cast<size_t>(s)] = false;
  recovery::Rebuilder rebuilder;
  recovery::RebuildStatus st = rebuilder.Prepare(h, good, lost);
  if (status) *status = st;
  if (st != recovery::RebuildStatus::kOk) return false;
  for (int s : rebuilder.Sources()) {
    if (!rebuilder.BeginSource(s)) return false;
    uint32_t length = recovery::SliceLengthOf(h, s);
    for (uint32_t fed = 0; fed < length; fed += static_cast<uint32_t>(kChunk))
      if (!rebuilder.Feed(slices[static_cast<size_t>(s)] + fed, std::min<size_t>(kChunk, length - fed))) return false;
    if (!rebuilder.EndSource()) return false;
  }
  if (!rebuilder.Finish()) return false;
  if (memory) *memory = rebuilder.MemoryBytes();
  if (check)
    for (int s : lost)
      if (std::memcmp(rebuilder.Target(s), slices[static_cast<size_t>(s)], rebuilder.TargetLength(s)) != 0)
        return false;
  return true;
}

void Print(const char* what, double mbPerSecond, const char* aim) {
  std::printf("%-44s %9.1f MB/s\n", what, mbPerSecond);
  std::printf("summary\t%s\t%.1f MB/s\t%s\n", what, mbPerSecond, aim);
}

int SpeedRun(const Settings& s) {
  const uint32_t total = static_cast<uint32_t>(s.sizeMb * 1000000);
  const uint32_t slice = static_cast<uint32_t>(s.capacity - 8);
  Bytes archive(total);
  std::mt19937 rng(s.seed);
  for (auto& b : archive) b = static_cast<uint8_t>(rng());
  std::vector<uint32_t> lengths = Slices(total, slice);
  const int n = static_cast<int>(lengths.size());
  std::printf("set: %u bytes, %d floppies of %lld bytes, K = %d\n", total, n, s.capacity, s.k);

  double best = 1e9;
  size_t encoderMemory = 0;
  recovery::RecoveryHeader header;
  std::vector<Bytes> parity;
  for (int rep = 0; rep < s.reps; ++rep) {
    recovery::RecoveryEncoder encoder(s.k);
    Clock::time_point t = Clock::now();
    if (!Encode(archive, lengths, s.k, encoder)) {
      std::printf("encoding failed\n");
      return 1;
    }
    best = std::min(best, Seconds(t));
    encoderMemory = encoder.MemoryBytes();
    header = encoder.Header(1);
    parity.clear();
    for (int r = 1; r <= s.k; ++r) parity.push_back(encoder.Data(r));
  }
  char what[96];
  std::snprintf(what, sizeof what, "encode K=%d, %lld MB set", s.k, s.sizeMb);
  Print(what, total / 1e6 / best, ">= 50 MB/s");

  std::vector<const uint8_t*> slices;
  uint32_t at = 0;
  for (uint32_t length : lengths) {
    slices.push_back(archive.data() + at);
    at += length;
  }
  for (const Bytes& p : parity) slices.push_back(p.data());
  std::vector<int> lost;
  for (int i = 0; i < s.k && i < n; ++i) lost.push_back(s.k == 1 ? 0 : static_cast<int>(i * (n - 1) / (s.k - 1)));
  best = 1e9;
  size_t rebuildMemory = 0;
  for (int rep = 0; rep < s.reps; ++rep) {
    Clock::time_point t = Clock::now();
    if (!Rebuild(header, slices, lost, false, &rebuildMemory)) {
      std::printf("rebuilding failed\n");
      return 1;
    }
    best = std::min(best, Seconds(t));
  }
  if (!Rebuild(header, slices, lost, true, nullptr)) {
    std::printf("rebuilt slices differ\n");
    return 1;
  }
  std::snprintf(what, sizeof what, "rebuild %d lost floppies, %lld MB set", static_cast<int>(lost.size()), s.sizeMb);
  Print(what, total / 1e6 / best, ">= 50 MB/s");

  const double bound = static_cast<double>(s.k + 2) * header.sliceLength;
  std::printf("memory: encoder %zu bytes, rebuilder %zu bytes; K + 2 slices = %.0f bytes\n", encoderMemory,
              rebuildMemory, bound);
  std::printf("summary\tencoder memory\t%.2f MB\tbound K+2 slices %.2f MB\n", static_cast<double>(encoderMemory) / 1e6,
              bound / 1e6);
  std::printf("summary\trebuilder memory\t%.2f MB\tbound K+2 slices %.2f MB\n",
              static_cast<double>(rebuildMemory) / 1e6, bound / 1e6);

  // The same rebuild from piece files on disk: a survey of every file, then the lost pieces written anew.
  sim::TempFolder tmp;
  auto path = [&](int which) {
    return which < n ? tmp / ("set.gz." + std::to_string(which + 1))
                     : tmp / ("set.gz-secours" + std::to_string(which - n + 1));
  };
  for (size_t j = 0; j < lengths.size(); ++j) {
    std::string piece(8, '\0');
    for (size_t i = 0; i < 4; ++i) {
      piece[i] = static_cast<char>(total >> (8 * i));
      piece[4 + i] = static_cast<char>(header.slices[j].offset >> (8 * i));
    }
    piece.append(reinterpret_cast<const char*>(slices[j]), lengths[j]);
    sim::WriteBytes(path(static_cast<int>(j)), piece);
  }
  std::vector<std::string> recoveryPaths;
  for (int r = 1; r <= s.k; ++r) {
    recovery::WriteRecoveryFile(path(n + r - 1).c_str(), header, r, parity[static_cast<size_t>(r - 1)].data());
    recoveryPaths.push_back(path(n + r - 1));
  }
  std::vector<std::string> originals;
  for (int j : lost) originals.push_back(sim::ReadBytes(path(j)));
  for (int j : lost) kv::RemoveFile(path(j).c_str());
  Clock::time_point t = Clock::now();
  recovery::SetSurvey survey;
  recovery::SurveySet(recoveryPaths, path, survey);
  recovery::RebuildOutcome outcome = recovery::RebuildSlices(survey, path, survey.Bad());
  double took = Seconds(t);
  if (outcome.status != recovery::RebuildStatus::kOk) {
    std::printf("rebuilding from files failed\n");
    return 1;
  }
  for (size_t i = 0; i < lost.size(); ++i)
    if (sim::ReadBytes(path(lost[i])) != originals[i]) {
      std::printf("rebuilt piece %d differs\n", lost[i] + 1);
      return 1;
    }
  std::snprintf(what, sizeof what, "survey+rebuild %d pieces on files", static_cast<int>(lost.size()));
  Print(what, total / 1e6 / took, "files read twice: survey, rebuild");
  return 0;
}

int PropertyRun(const Settings& s) {
  std::mt19937 rng(s.seed + 1);
  int rebuilt = 0, refused = 0;
  Clock::time_point t = Clock::now();
  for (int round = 0; round < s.rounds; ++round) {
    const int k = 1 + round % 3;
    uint32_t total = round % 4 == 0 ? static_cast<uint32_t>(rng() % 100000) : static_cast<uint32_t>(rng() % 20000001);
    if (total == 0) continue;  // nothing is written, nothing to protect
    Bytes archive(total);
    for (auto& b : archive) b = static_cast<uint8_t>(rng());
    // Floppies of one random size, or each of its own (at least 1016 bytes of slice, at most 255 - K slices).
    uint32_t least = std::max<uint32_t>(1016, total / static_cast<uint32_t>(255 - k) + 1);
    std::vector<uint32_t> lengths;
    uint32_t size = least + static_cast<uint32_t>(rng() % 2000000);
    bool sameSize = rng() % 2 == 0;
    for (uint32_t at = 0; at < total;) {
      uint32_t length = sameSize ? size : least + static_cast<uint32_t>(rng() % 2000000);
      length = std::min(length, total - at);
      lengths.push_back(length);
      at += length;
    }
    recovery::RecoveryEncoder encoder(k);
    if (!Encode(archive, lengths, k, encoder)) {
      std::printf("round %d: encoding failed\n", round);
      return 1;
    }
    recovery::RecoveryHeader h = encoder.Header(1);
    const int n = static_cast<int>(lengths.size());
    std::vector<const uint8_t*> slices;
    uint32_t at = 0;
    for (uint32_t length : lengths) {
      slices.push_back(archive.data() + at);
      at += length;
    }
    for (int r = 1; r <= k; ++r) slices.push_back(encoder.Data(r).data());
    for (int pattern = 0; pattern < 4; ++pattern) {
      int count = std::min(n + k, 1 + static_cast<int>(rng() % static_cast<unsigned>(k + 1)));
      std::vector<int> lost;
      while (static_cast<int>(lost.size()) < count) {
        int sl = static_cast<int>(rng() % static_cast<unsigned>(n + k));
        if (std::find(lost.begin(), lost.end(), sl) == lost.end()) lost.push_back(sl);
      }
      recovery::RebuildStatus status;
      bool ok = Rebuild(h, slices, lost, true, nullptr, &status);
      if (count <= k ? !ok : status != recovery::RebuildStatus::kTooFew) {
        std::printf("round %d: %u bytes, N %d, K %d, %d lost: %s\n", round, total, n, k, count,
                    count <= k ? "not rebuilt exactly" : "not refused");
        return 1;
      }
      (count <= k ? rebuilt : refused)++;
    }
  }
  std::printf("property run: %d rounds, %d loss patterns rebuilt exactly, %d refused (K + 1 lost), %.1f s\n", s.rounds,
              rebuilt, refused, Seconds(t));
  std::printf("summary\tproperty rounds up to 20 MB\t%d rebuilt, %d refused\tall exact\n", rebuilt, refused);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    long long v = std::atoll(argv[i + 1]);
    if (opt == "--size")
      s.sizeMb = v;
    else if (opt == "--capacity")
      s.capacity = v;
    else if (opt == "--k")
      s.k = static_cast<int>(v);
    else if (opt == "--reps")
      s.reps = static_cast<int>(v);
    else if (opt == "--rounds")
      s.rounds = static_cast<int>(v);
    else if (opt == "--seed")
      s.seed = static_cast<unsigned>(v);
    else {
      std::fprintf(stderr, "bench_recovery: unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  if (s.sizeMb < 1 || s.sizeMb > 2000 || s.capacity < 1024 || s.k < 1 || s.k > 3 || s.reps < 1) {
    std::fprintf(stderr, "bench_recovery: settings out of range\n");
    return 2;
  }
  int rc = SpeedRun(s);
  if (rc == 0) rc = PropertyRun(s);
  return rc;
}
