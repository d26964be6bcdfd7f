// Speed and memory of the gzip codec beside a plain zlib loop and the system's gzip, measured in one run.
//
//   bench_codec [--size MB] [--big-size MB] [--reps N] [--dir FOLDER]
//
// Prints MB/s (of uncompressed data) for compressing at level 6 and for
// expanding, on a text-like and an incompressible input, with the codec's
// ratio to the other two; then the peak memory of a child process that
// compresses the text-like input and one of --big-size. Lines that begin
// with "summary\t" are collected by bench/run.sh into its table.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compress/gzip.h"
#include "console/console.h"
#include "platform/file.h"
#include "util/strings.h"

using namespace codec;
using namespace console;

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// xorshift32: the inputs are the same on every run.
struct Prng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Writes `size` bytes of generated data to `path` in 1 MiB pieces, never
// holding the whole input.
bool Generate(const std::string& path, uint64_t size, bool text, uint32_t seed) {
  static const char* const kWords[] = {"la",          "disquette", "fichier", "de",      "le",        "copie",
                                       "une",         "archive",   "et",      "lecteur", "ecriture",  "des",
                                       "morceau",     "volume",    "dossier", "ok",      "pour",      "sur",
                                       "compression", "suivante",  "est",     "dans",    "programme", "texte",
                                       "numero",      "erreur",    "octets",  "Kelvane", "donnees",   "reprise"};
  constexpr uint32_t kCount = sizeof kWords / sizeof kWords[0];
  kv::FileHandle f(kv::FileCreate(path.c_str()));
  if (!f.IsOpen()) return false;
  Prng rng{seed};
  std::vector<unsigned char> buf;
  buf.reserve((1u << 20) + 64);
  uint64_t done = 0;
  int column = 0;
  while (done < size) {
    buf.clear();
    if (text) {
      while (buf.size() < (1u << 20)) {
        uint32_t r = rng.Next();
        for (const char* p = kWords[r % kCount]; *p; ++p) buf.push_back(static_cast<unsigned char>(*p));
        uint32_t sep = (r >> 8) % 40;
        if (sep == 0 || ++column > 12) {
          buf.push_back('\n');
          column = 0;
        } else if (sep == 1) {
          char num[16];
          int n = std::snprintf(num, sizeof num, " %u ", (r >> 16) % 100000);
          buf.insert(buf.end(), num, num + n);
        } else {
          buf.push_back(' ');
        }
      }
    } else {
      buf.resize(1u << 20);
      for (size_t i = 0; i < buf.size(); i += 4) {
        uint32_t r = rng.Next();
        std::memcpy(&buf[i], &r, 4);
      }
    }
    size_t take = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - done));
    if (kv::FileWrite(f.Get(), buf.data(), static_cast<unsigned>(take)) != static_cast<int>(take)) return false;
    done += take;
  }
  return true;
}

uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(n);
}

// The codec as the front-end calls it.
bool CodecCompress(const std::string& src, const std::string& dst, int level) {
  kv::FileHandle in(kv::FileOpenRead(src.c_str()));
  kv::FileHandle out(kv::FileCreate(dst.c_str()));
  if (!in.IsOpen() || !out.IsOpen()) return false;
  GzipState.CompressionLevel = level;
  GzipState.TimeStamp = 0;
  GzipState.InputCount = 0;
  SetGzipName(GzipState.InputName, src.c_str());
  SetGzipName(GzipState.OutputName, dst.c_str());
  return GzipCompress(in.Get(), out.Get()).Done();
}

bool CodecExpand(const std::string& src, const std::string& dst) {
  kv::FileHandle in(kv::FileOpenRead(src.c_str()));
  kv::FileHandle out(kv::FileCreate(dst.c_str()));
  if (!in.IsOpen() || !out.IsOpen()) return false;
  GzipState.InputCount = 0;
  GzipState.OutputCount = 0;
  SetGzipName(GzipState.InputName, src.c_str());
  SetGzipName(GzipState.OutputName, dst.c_str());
  // The whole stream, header and trailer included, as the front-end expands it.
  return GzipExpandStream(in.Get(), out.Get()).Done();
}

// Plain zlib raw deflate with the codec's buffer sizes: 65536-byte reads,
// 16384-byte writes. No header, no trailer, no CRC: the floor the codec is
// measured against.
bool ZlibCompress(const std::string& src, const std::string& dst, int level) {
  static unsigned char in[65536], out[16384];
  kv::FileHandle fi(kv::FileOpenRead(src.c_str()));
  kv::FileHandle fo(kv::FileCreate(dst.c_str()));
  if (!fi.IsOpen() || !fo.IsOpen()) return false;
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  bool ok = true;
  int flush = Z_NO_FLUSH;
  do {
    int n = kv::FileRead(fi.Get(), in, sizeof in);
    if (n <= 0) flush = Z_FINISH;
    z.next_in = in;
    z.avail_in = n > 0 ? static_cast<unsigned>(n) : 0;
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, flush);
      unsigned have = sizeof out - z.avail_out;
      if (have && kv::FileWrite(fo.Get(), out, have) != static_cast<int>(have)) ok = false;
    } while (ok && z.avail_out == 0);
  } while (ok && flush != Z_FINISH);
  deflateEnd(&z);
  return ok;
}

// Plain zlib raw inflate of the same stream, 32768-byte buffers both ways.
bool ZlibExpand(const std::string& src, const std::string& dst) {
  static unsigned char in[32768], out[32768];
  kv::FileHandle fi(kv::FileOpenRead(src.c_str()));
  kv::FileHandle fo(kv::FileCreate(dst.c_str()));
  if (!fi.IsOpen() || !fo.IsOpen()) return false;
  kv::FileSeek(fi.Get(), 10);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    int n = kv::FileRead(fi.Get(), in, sizeof in);
    if (n <= 0) break;
    z.next_in = in;
    z.avail_in = static_cast<unsigned>(n);
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        inflateEnd(&z);
        return false;
      }
      unsigned have = sizeof out - z.avail_out;
      if (have && kv::FileWrite(fo.Get(), out, have) != static_cast<int>(have)) {
        inflateEnd(&z);
        return false;
      }
    } while (z.avail_out == 0 && rc != Z_STREAM_END);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

#ifndef _WIN32
// Runs argv with stdin and stdout redirected to files (either may be null),
// waits for it; true on exit code 0. `maxrssKiB` gets the child's peak
// resident size.
bool RunChild(const std::vector<std::string>& args, const char* stdinPath, const char* stdoutPath,
              long* maxrssKiB = nullptr) {
  std::vector<std::string> copy(args);
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinPath) posix_spawn_file_actions_addopen(&actions, 0, stdinPath, O_RDONLY, 0);
  if (stdoutPath) posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid) return false;
  if (maxrssKiB) *maxrssKiB = ru.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveGzip() { return RunChild({"gzip", "--version"}, nullptr, "/dev/null"); }

// Peak resident size of this process, from the kernel's own count.
long SelfHwmKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  std::fclose(f);
  return kib;
}
#endif

struct Best {
  double seconds = 1e30;
  bool ok = true;
  void Add(double s, bool good) {
    seconds = std::min(seconds, s);
    ok = ok && good;
  }
  double MBps(uint64_t bytes) const { return ok ? static_cast<double>(bytes) / 1e6 / seconds : 0; }
};

// Times one run that writes `output`. The old output is removed and dirty
// pages are written back first, so that no run pays for the one before it.
template <typename F>
double Time(const std::string& output, F f, bool& good) {
  std::error_code ec;
  std::filesystem::remove(output, ec);
#ifndef _WIN32
  sync();
#endif
  auto t = Clock::now();
  good = f();
  return Seconds(t);
}

void PrintRow(const char* what, const char* who, const Best& b, uint64_t bytes, double base) {
  if (!b.ok) {
    std::printf("  %-9s %-16s failed\n", what, who);
    return;
  }
  double mbps = b.MBps(bytes);
  std::printf("  %-9s %-16s %8.1f MB/s  %7.3f s", what, who, mbps, b.seconds);
  if (base > 0) std::printf("   codec/this %.3f", base / mbps);
  std::printf("\n");
}

int RunChildMode(int argc, char** argv) {
  // bench_codec --child-compress SRC DST: one compression, then the peak size.
  if (argc >= 4 && std::strcmp(argv[1], "--child-compress") == 0) {
    bool ok = CodecCompress(argv[2], argv[3], 6);
#ifndef _WIN32
    std::printf("%ld\n", SelfHwmKiB());
#endif
    return ok ? 0 : 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--child-idle") == 0) {
#ifndef _WIN32
    std::printf("%ld\n", SelfHwmKiB());
#endif
    return 0;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int child = RunChildMode(argc, argv);
  if (child >= 0) return child;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, through a pipe too

  uint64_t sizeMB = 100, bigMB = 1024;
  int reps = 3;
  std::string base = std::filesystem::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0)
      sizeMB = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--big-size") == 0)
      bigMB = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--reps") == 0)
      reps = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--dir") == 0)
      base = argv[i + 1];
  }
  if (const char* r = std::getenv("KV_BENCH_REPS")) reps = std::max(1, std::atoi(r));
#ifdef _WIN32
  (void)bigMB;  // no child-process memory figures here
#endif

  // The codec reports failures on the console; show them on stderr.
  TStringList lines;
  ConsoleOut.Bind(&lines);

  std::filesystem::path dir =
      std::filesystem::path(base) / ("kvbench-codec-" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  auto file = [&](const char* name) { return (dir / name).string(); };
  const uint64_t size = sizeMB * 1000000;
  std::printf("codec: inputs of %llu MB, level 6, best of %d runs, folder %s\n",
              static_cast<unsigned long long>(sizeMB), reps, dir.string().c_str());

#ifndef _WIN32
  bool gzip = HaveGzip();
  if (!gzip) std::printf("  (no gzip program: its rows are left out)\n");
#else
  bool gzip = false;
#endif
  int status = 0;
  for (int kind = 0; kind < 2; ++kind) {
    bool text = kind == 0;
    const char* label = text ? "text" : "random";
    std::string src = file("input.bin"), gz = file("codec.gz"), raw = file("zlib.raw"), sys = file("gzip.gz");
    std::string back = file("back.bin");
    if (!Generate(src, size, text, text ? 17u : 23u)) {
      std::printf("  cannot write %s\n", src.c_str());
      return 1;
    }
    Best cc, zc, gc, ce, ze, ge;
    for (int r = 0; r < reps; ++r) {
      bool good;
      double s = Time(
          gz, [&] { return CodecCompress(src, gz, 6); }, good);
      cc.Add(s, good);
      s = Time(
          raw, [&] { return ZlibCompress(src, raw, 6); }, good);
      zc.Add(s, good);
#ifndef _WIN32
      if (gzip) {
        s = Time(
            sys,
            [&] {
              return RunChild({"gzip", "-6", "-n", "-c"}, src.c_str(), sys.c_str());
            },
            good);
        gc.Add(s, good);
      }
#endif
      s = Time(
          back, [&] { return CodecExpand(gz, back); }, good);
      ce.Add(s, good);
      s = Time(
          back, [&] { return ZlibExpand(gz, back); }, good);
      ze.Add(s, good);
#ifndef _WIN32
      if (gzip) {
        s = Time(
            back,
            [&] {
              return RunChild({"gzip", "-dc"}, gz.c_str(), back.c_str());
            },
            good);
        ge.Add(s, good);
      }
#endif
    }
    uint64_t packed = FileSize(gz);
    std::printf("%s (%llu bytes -> %llu, %.1f%%; zlib raw %llu", label, static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(packed),
                100.0 * static_cast<double>(packed) / static_cast<double>(size),
                static_cast<unsigned long long>(FileSize(raw)));
    if (gzip) std::printf(", gzip %llu", static_cast<unsigned long long>(FileSize(sys)));
    std::printf(")\n");
    double codecC = cc.MBps(size), codecE = ce.MBps(size);
    PrintRow("compress", "codec", cc, size, 0);
    PrintRow("compress", "zlib raw loop", zc, size, codecC);
    if (gzip) PrintRow("compress", "gzip -6 -n", gc, size, codecC);
    PrintRow("expand", "codec", ce, size, 0);
    PrintRow("expand", "zlib raw loop", ze, size, codecE);
    if (gzip) PrintRow("expand", "gzip -dc", ge, size, codecE);
    if (!cc.ok || !ce.ok || !zc.ok || !ze.ok) status = 1;
    std::printf("summary\tcodec compress %s\t%.1f MB/s\tcodec/zlib %.3f%s\n", label, codecC,
                zc.ok ? codecC / zc.MBps(size) : 0.0,
                gzip && gc.ok ? ("  codec/gzip " + std::to_string(codecC / gc.MBps(size)).substr(0, 5)).c_str() : "");
    std::printf("summary\tcodec expand %s\t%.1f MB/s\tcodec/zlib %.3f%s\n", label, codecE,
                ze.ok ? codecE / ze.MBps(size) : 0.0,
                gzip && ge.ok ? ("  codec/gzip " + std::to_string(codecE / ge.MBps(size)).substr(0, 5)).c_str() : "");
    for (const std::string& p : {src, gz, raw, sys, back}) std::filesystem::remove(p);
  }

#ifndef _WIN32
  // Peak memory of a child that compresses one file: it must not grow with
  // the file. The child reads its own VmHWM at the end; ru_maxrss from wait4
  // is shown beside it, but it also counts the pages the child shared with
  // this process before it started the program.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string idleOut = file("idle-hwm.txt");
  long idleRss = 0, idleHwm = -1;
  RunChild({self, "--child-idle"}, nullptr, idleOut.c_str(), &idleRss);
  auto readHwm = [](const std::string& path) {
    long kib = -1;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      if (std::fscanf(f, "%ld", &kib) != 1) kib = -1;
      std::fclose(f);
    }
    return kib;
  };
  idleHwm = readHwm(idleOut);
  std::filesystem::remove(idleOut);
  std::printf("peak memory of one compression (level 6, text-like input) in a child process\n");
  std::printf("  idle child: VmHWM %ld KiB, ru_maxrss %ld KiB\n", idleHwm, idleRss);
  long hwm[2] = {-1, -1}, rss[2] = {0, 0};
  const uint64_t sizes[2] = {sizeMB, bigMB};
  for (unsigned i = 0; i < 2; ++i) {
    std::string src = file("mem-input.bin"), dst = file("mem-output.gz"), hwmOut = file("mem-hwm.txt");
    auto t = Clock::now();
    if (!Generate(src, sizes[i] * 1000000, true, 31u + i)) {
      std::printf("  cannot write %s\n", src.c_str());
      status = 1;
      break;
    }
    double gen = Seconds(t);
    t = Clock::now();
    bool ok = RunChild({self, "--child-compress", src, dst}, nullptr, hwmOut.c_str(), &rss[i]);
    double took = Seconds(t);
    hwm[i] = readHwm(hwmOut);
    std::printf("  %5llu MB: %s, VmHWM %ld KiB, ru_maxrss %ld KiB (%.1f s, %.1f MB/s; input made in %.1f s)\n",
                static_cast<unsigned long long>(sizes[i]), ok ? "ok" : "FAILED", hwm[i], rss[i], took,
                static_cast<double>(sizes[i]) / took, gen);
    if (!ok) status = 1;
    for (const std::string& p : {src, dst, hwmOut}) std::filesystem::remove(p);
  }
  long diff = hwm[1] - hwm[0];
  bool within = hwm[0] > 0 && hwm[1] > 0 && diff < 1024 && diff > -1024;
  std::printf("  VmHWM difference %ld KiB (bound: 1024 KiB): %s\n", diff, within ? "ok" : "OVER");
  std::printf("summary\tpeak memory %llu MB / %llu MB\t%ld / %ld KiB\tVmHWM, difference %ld KiB%s\n",
              static_cast<unsigned long long>(sizeMB), static_cast<unsigned long long>(bigMB), hwm[0], hwm[1], diff,
              within ? "" : "  OVER 1 MiB");
#endif

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  for (const std::string& l : lines.Items()) std::fprintf(stderr, "console: %s\n", l.c_str());
  return status;
}
