// Speed of spanning a ready archive over floppies beside a plain copy of the same bytes, of reading and verifying the
// set, and the memory of the four flows.
//
//   bench_span [--size MB] [--small MB] [--reps N] [--capacity BYTES] [--dir FOLDER]
//
// Writes a ready .gz archive of --size MB (default 100) over simulated
// floppies of --capacity bytes (default 1457664) as a drop does, and copies
// the same bytes into one file in 32 KB chunks; prints both in MB/s and their
// ratio (the writer should keep at least 80% of the plain copy). Then reads
// the set back and verifies it (alone and against the archive), printing both
// speeds (verifying should be at least as fast as reading). Then runs
// write, read, replace and verify of the archive in child processes, for --small MB
// (default 10) and --size MB, and prints their peak memory, which should not
// grow with the archive. Lines beginning with "summary\t" feed bench/run.sh.
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/archive.h"
#include "console/console.h"
#include "platform/diskfree.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "span/verify.h"
#include "util/strings.h"

using namespace console;
using namespace span;

#ifndef _WIN32
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Settings {
  long long sizeMb = 100;
  long long smallMb = 10;
  int reps = 5;
  long long capacity = 1457664;
  std::string dir;
};

// The console goes nowhere: only the flow's speed is measured.
struct QuietConsole {
  TStringList memo;
  QuietConsole() { ConsoleOut.Bind(&memo); }
  ~QuietConsole() { ConsoleOut.Bind(nullptr); }
  bool EndedWithOk() const {
    const auto& l = memo.Items();
    return !l.empty() && !ConsoleOut.LineOpen() && l.back().size() >= 2 &&
           l.back().compare(l.back().size() - 2, 2, "ok") == 0;
  }
};

// Writes onto a shelf that the caller has emptied.
bool SpanWrite(const std::string& archive, const std::string& shelfDir, long long capacity, int* floppies) {
  sim::FloppyShelf shelf(shelfDir);
  sim::ScriptedUser user(shelf, capacity);
  shelf.Insert(shelf.AddBlank(capacity));
  QuietConsole console;
  std::string work = sim::JoinPath(fs::path(shelfDir).parent_path().string(), "kelvane.gz");
  TStringList files;
  files.Add(archive);
  FilesDropped(files, false, "", work.c_str());
  if (floppies) *floppies = shelf.Count();
  return console.EndedWithOk();
}

// Puts the set's floppies (disk-1, disk-2, ... in `shelfDir`) on a shelf with disk-1 in drive A:,
// and runs `flow(work archive)` with a user who has no blank floppy; false when there is no floppy.
template <typename Flow>
bool WithSetInDrive(const std::string& shelfDir, Flow flow) {
  sim::FloppyShelf shelf(shelfDir);
  for (int n = 1; fs::exists(sim::JoinPath(shelfDir, "disk-" + std::to_string(n))); ++n)
    shelf.Add("disk-" + std::to_string(n), 0);
  sim::ScriptedUser user(shelf, 0);
  user.makeBlank = [](int64_t) { return -1; };
  if (shelf.Count() == 0) return false;
  shelf.Insert(0);
  std::string work = sim::JoinPath(fs::path(shelfDir).parent_path().string(), "kelvane.gz");
  return flow(work);
}

bool SpanRead(const std::string& shelfDir, const std::string& dest) {
  return WithSetInDrive(shelfDir, [&](const std::string& work) {
    QuietConsole console;
    fs::create_directories(dest);
    TStringList files;
    LireKelvaneClick(files, false, dest.c_str(), work.c_str());
    if (!console.EndedWithOk())
      for (const std::string& line : console.memo.Items()) std::fprintf(stderr, "  %s\n", line.c_str());
    return console.EndedWithOk();
  });
}

// Verifies the set on the shelf (against `original` when given); true when intact.
bool SpanVerify(const std::string& shelfDir, const char* original) {
  return WithSetInDrive(shelfDir, [&](const std::string& work) {
    QuietConsole console;
    return VerifyDriveA(original, work.c_str()) == kSetIntact;
  });
}

bool SpanReplace(const std::string& archive, const std::string& shelfDir, long long capacity) {
  sim::FloppyShelf shelf(shelfDir);
  int first = shelf.Add("disk-1", 0);
  sim::ScriptedUser user(shelf, capacity);
  user.replaceFirst = kv::kIdNo;
  user.precedingFloppy = first;
  user.replacementFloppy = shelf.Add("replacement", capacity);
  user.makeBlank = [](int64_t) { return -1; };
  QuietConsole console;
  std::string work = sim::JoinPath(fs::path(shelfDir).parent_path().string(), "kelvane.gz");
  TStringList files;
  files.Add(archive);
  FilesDropped(files, true, "", work.c_str());
  std::error_code ec;
  fs::remove_all(sim::JoinPath(shelfDir, "replacement"), ec);
  return console.EndedWithOk();
}

// The same bytes into one file, 32 KB at a time.
bool PlainCopy(const std::string& from, const std::string& to) {
  kv::FileHandle in(kv::FileOpenRead(from.c_str()));
  kv::FileHandle out(kv::FileCreate(to.c_str()));
  if (!in.IsOpen() || !out.IsOpen()) return false;
  std::unique_ptr<char[]> buffer(new char[32768]);
  for (;;) {
    int n = kv::FileRead(in.Get(), buffer.get(), 32768);
    if (n < 0) return false;
    if (n == 0) return true;
    if (kv::FileWrite(out.Get(), buffer.get(), static_cast<unsigned>(n)) != n) return false;
  }
}

#ifndef _WIN32
// Runs this program again as `--child MODE ARCHIVE SHELF`; the peak resident
// size of that child in KiB, or -1.
long ChildPeak(const char* mode, const std::string& archive, const std::string& shelf, long long capacity) {
  std::string self = kv::ModulePath(), cap = std::to_string(capacity);
  std::vector<std::string> words = {self, "--child", mode, archive, shelf, cap};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ru.ru_maxrss;
}
#endif

int Child(int argc, char** argv) {
  if (argc < 6) return 2;
  std::string mode = argv[2], archive = argv[3], shelf = argv[4];
  long long capacity = std::atoll(argv[5]);
  bool ok = false;
  if (mode == "write") ok = SpanWrite(archive, shelf, capacity, nullptr);
  if (mode == "read") ok = SpanRead(shelf, sim::JoinPath(fs::path(shelf).parent_path().string(), "restored"));
  if (mode == "replace") ok = SpanReplace(archive, shelf, capacity);
  if (mode == "verify") ok = SpanVerify(shelf, nullptr);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child(argc, argv);
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--size")
      s.sizeMb = std::atoll(argv[i + 1]);
    else if (a == "--small")
      s.smallMb = std::atoll(argv[i + 1]);
    else if (a == "--reps")
      s.reps = std::atoi(argv[i + 1]);
    else if (a == "--capacity")
      s.capacity = std::atoll(argv[i + 1]);
    else if (a == "--dir")
      s.dir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: bench_span [--size MB] [--small MB] [--reps N] [--capacity BYTES] [--dir FOLDER]\n");
      return 2;
    }
  }
  if (s.sizeMb < 1 || s.reps < 1 || s.capacity < 1024) return 2;
  std::unique_ptr<sim::TempFolder> temp;
  if (s.dir.empty()) {
    temp = std::make_unique<sim::TempFolder>();
    s.dir = temp->Path();
  }
  const long long bytes = s.sizeMb * 1000000;
  std::string archive = sim::JoinPath(s.dir, "archive.gz");
  std::string shelf = sim::JoinPath(s.dir, "shelf");
  std::string copy = sim::JoinPath(s.dir, "copy.gz");
  if (!bench::MakeArchive(archive, bytes)) {
    std::fprintf(stderr, "bench_span: cannot make %s\n", archive.c_str());
    return 1;
  }
  double mb = static_cast<double>(sim::FileSize(archive)) / 1e6;

  double bestSpan = 1e30, bestCopy = 1e30;
  int floppies = 0;
  for (int r = 0; r < s.reps; ++r) {
    // Both start with the other's output just removed, so that the file
    // system's clean-up weighs on both alike.
    std::error_code ec;
    fs::remove_all(shelf, ec);
    auto t = Clock::now();
    if (!PlainCopy(archive, copy)) return 1;
    bestCopy = std::min(bestCopy, Seconds(t));
    fs::remove(copy, ec);
    t = Clock::now();
    if (!SpanWrite(archive, shelf, s.capacity, &floppies)) {
      std::fprintf(stderr, "bench_span: the spanned write did not end with ok\n");
      return 1;
    }
    bestSpan = std::min(bestSpan, Seconds(t));
  }
  // Verifying the set beside reading it back: the check reads every floppy
  // and inflates the whole stream as the reader does, but writes nothing.
  double bestRead = 1e30, bestVerify = 1e30, bestOriginal = 1e30;
  std::string restored = sim::JoinPath(s.dir, "restored");
  for (int r = 0; r < s.reps; ++r) {
    std::error_code ec;
    fs::remove_all(restored, ec);
    auto t = Clock::now();
    if (!SpanRead(shelf, restored)) {
      std::fprintf(stderr, "bench_span: the read did not end with ok\n");
      return 1;
    }
    bestRead = std::min(bestRead, Seconds(t));
    fs::remove_all(restored, ec);
    t = Clock::now();
    if (!SpanVerify(shelf, nullptr)) {
      std::fprintf(stderr, "bench_span: the set did not verify intact\n");
      return 1;
    }
    bestVerify = std::min(bestVerify, Seconds(t));
    t = Clock::now();
    if (!SpanVerify(shelf, archive.c_str())) {
      std::fprintf(stderr, "bench_span: the set did not verify intact against its original\n");
      return 1;
    }
    bestOriginal = std::min(bestOriginal, Seconds(t));
  }
  double readRate = mb / bestRead, verifyRate = mb / bestVerify, originalRate = mb / bestOriginal;
  std::printf("span read   %.1f MB:                              %8.1f MB/s\n", mb, readRate);
  std::printf("verify      %.1f MB:                              %8.1f MB/s, %.0f%% of the read (target >= 100%%)%s\n",
              mb, verifyRate, verifyRate / readRate * 100, verifyRate >= readRate ? "" : "  BELOW TARGET");
  std::printf("verify      %.1f MB against the original .gz:     %8.1f MB/s\n", mb, originalRate);
  std::printf("summary\tverify %lld MB\t%.1f MB/s\tread %.1f MB/s, %.0f%% of it%s\n", s.sizeMb, verifyRate, readRate,
              verifyRate / readRate * 100, verifyRate >= readRate ? "" : " BELOW 100%");

  // What the simulated drive itself costs per floppy (making a blank
  // folder, putting it in, measuring its free space from its files), so that
  // the writer's own speed can be told apart from the test bench's.
  double simulation = 1e30;
  for (int r = 0; r < s.reps; ++r) {
    std::error_code ec;
    fs::remove_all(shelf, ec);
    sim::FloppyShelf sim(shelf);
    auto t = Clock::now();
    for (int i = 0; i < floppies; ++i) {
      sim.Insert(sim.AddBlank(s.capacity));
      (void)kv::DriveFreeSpace('A');
    }
    simulation = std::min(simulation, Seconds(t));
  }
  double spanRate = mb / bestSpan, copyRate = mb / bestCopy, ratio = spanRate / copyRate;
  double ownRate = bestSpan > simulation ? mb / (bestSpan - simulation) : 0;
  std::printf("span write  %.1f MB over %d floppies of %lld bytes: %8.1f MB/s (best of %d)\n", mb, floppies, s.capacity,
              spanRate, s.reps);
  std::printf("plain copy  %.1f MB in 32 KB chunks:            %8.1f MB/s\n", mb, copyRate);
  std::printf("ratio       %.0f%% of the plain copy (target >= 80%%)%s\n", ratio * 100,
              ratio >= 0.8 ? "" : "  BELOW TARGET");
  std::printf(
      "            of which the simulated drive's own work: %.1f ms; without it %.1f MB/s, %.0f%% of the copy\n",
      simulation * 1000, ownRate, ownRate / copyRate * 100);
  std::printf("summary\tspan write %lld MB\t%.1f MB/s\tcopy %.1f MB/s, ratio %.0f%%%s\n", s.sizeMb, spanRate, copyRate,
              ratio * 100, ratio >= 0.8 ? "" : " BELOW 80%");

#ifndef _WIN32
  // Peak memory of each flow, for a small archive and the large one.
  std::string smallArchive = sim::JoinPath(s.dir, "small.gz");
  if (!bench::MakeArchive(smallArchive, s.smallMb * 1000000)) return 1;
  struct Row {
    const char* mode;
    long small, large;
  } rows[] = {{"write", 0, 0}, {"read", 0, 0}, {"replace", 0, 0}, {"verify", 0, 0}};
  for (int pass = 0; pass < 2; ++pass) {
    const std::string& a = pass == 0 ? smallArchive : archive;
    std::string sh = sim::JoinPath(s.dir, pass == 0 ? "shelf-small" : "shelf-large");
    for (Row& row : rows) (pass == 0 ? row.small : row.large) = ChildPeak(row.mode, a, sh, s.capacity);
  }
  bool flat = true;
  for (const Row& row : rows) {
    bool rowFlat = row.small > 0 && row.large > 0 && row.large - row.small < 4096;
    flat = flat && rowFlat;
    std::printf("peak memory %-8s %4lld MB archive: %7.1f MB   %4lld MB archive: %7.1f MB%s\n", row.mode, s.smallMb,
                static_cast<double>(row.small) / 1024.0, s.sizeMb, static_cast<double>(row.large) / 1024.0,
                rowFlat ? "" : "  GROWS");
    std::printf("summary\tpeak memory %s %lld MB\t%.1f MB\t%lld MB archive: %.1f MB%s\n", row.mode, s.sizeMb,
                static_cast<double>(row.large) / 1024.0, s.smallMb, static_cast<double>(row.small) / 1024.0,
                rowFlat ? ", flat" : ", GROWS");
  }
  std::printf("memory      %s\n", flat ? "flat: no flow keeps the archive in memory" : "grows with the archive");
#else
  std::printf("peak memory: measured in the native build\n");
#endif
  return 0;
}
