// Speed of writing a set's pieces into 1.44 MB floppy images beside spanning the same archive over simulated floppies.
//
//   bench_images [--size MB] [--reps N] [--dir FOLDER]
//
// Makes a ready .gz archive of --size MB (default 20) and writes it as
// pieces "archive.gz.N" into blank 1.44 MB images NAME-N.img (each piece
// fills its floppy, streamed from the archive file a cluster at a time, each
// image saved through a temporary name), then spans the same archive over
// simulated floppies of the same capacity as a drop does. Prints both in MB/s
// and their ratio (the images should be at least as fast), then reads the
// pieces back from the images and checks them against the archive. Lines
// beginning with "summary\t" feed bench/run.sh.
#include <zlib.h>

#include <algorithm>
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
#include "floppyimg/image.h"
#include "floppyimg/provider.h"
#include "platform/drivea.h"
#include "platform/file.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "util/strings.h"

using namespace console;
using namespace span;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const int64_t kCapacity = 1457664;  // the free bytes of a blank 1.44 MB floppy

// The archive as pieces in images NAME-1.img, NAME-2.img, ... of `folder`.
bool WriteImages(const std::string& archive, const std::string& folder, int* count) {
  kv::FileHandle in(kv::FileOpenRead(archive.c_str()));
  if (!in.IsOpen()) return false;
  int64_t left = kv::FileLength(in.Get());
  const floppyimg::DosStamp stamp = floppyimg::MakeDosStamp(2026, 12, 21, 9, 0, 0);
  int n = 0;
  while (left > 0) {
    ++n;
    floppyimg::Image image = floppyimg::Image::Blank(floppyimg::Format::k1440, 0x4B560000u + static_cast<uint32_t>(n));
    uint32_t size = static_cast<uint32_t>(std::min<int64_t>(left, image.FreeBytes()));
    auto source = [&](uint8_t* into, size_t want) {
      while (want > 0) {
        int got = kv::FileRead(in.Get(), into, static_cast<unsigned>(want));
        if (got <= 0) return false;
        into += got;
        want -= static_cast<size_t>(got);
      }
      return true;
    };
    if (image.WriteFile("archive.gz." + std::to_string(n), size, source, stamp) != floppyimg::Status::kOk) return false;
    std::string path = sim::JoinPath(folder, "archive-" + std::to_string(n) + ".img");
    if (image.Save(path.c_str()) != floppyimg::Status::kOk) return false;
    left -= size;
  }
  *count = n;
  return true;
}

// The pieces read back from the images, in order, against the archive's bytes.
bool ImagesHold(const std::string& archive, const std::string& folder, int count) {
  std::string expected = sim::ReadBytes(archive), got;
  for (int n = 1; n <= count; ++n) {
    floppyimg::Image image;
    std::string piece;
    std::string path = sim::JoinPath(folder, "archive-" + std::to_string(n) + ".img");
    if (image.Open(path.c_str()) != floppyimg::Status::kOk) return false;
    if (image.ReadFile("archive.gz." + std::to_string(n), &piece) != floppyimg::Status::kOk) return false;
    got += piece;
  }
  return got == expected;
}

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

// The same archive dropped and spanned over simulated floppies of the same capacity.
bool SpanWrite(const std::string& archive, const std::string& shelfDir) {
  sim::FloppyShelf shelf(shelfDir);
  sim::ScriptedUser user(shelf, kCapacity);
  shelf.Insert(shelf.AddBlank(kCapacity));
  QuietConsole console;
  std::string work = sim::JoinPath(fs::path(shelfDir).parent_path().string(), "kelvane.gz");
  TStringList files;
  files.Add(archive);
  FilesDropped(files, false, "", work.c_str());
  return console.EndedWithOk();
}

// The same archive dropped as the window drops it, with drive A: a folder of
// images (the program's own road: the provider, the prompts it answers).
bool DropOnImages(const std::string& archive, const std::string& folder) {
  kv::SetDriveAProvider(std::make_shared<floppyimg::ImageFolderProvider>(folder, floppyimg::Format::k1440));
  QuietConsole console;
  std::string work = sim::JoinPath(fs::path(folder).parent_path().string(), "kelvane.gz");
  TStringList files;
  files.Add(archive);
  FilesDropped(files, false, "", work.c_str());
  kv::SetDriveAProvider(nullptr);
  return console.EndedWithOk();
}

}  // namespace

int main(int argc, char** argv) {
  long long sizeMb = 20;
  int reps = 3;
  std::string dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--size") sizeMb = std::atoll(argv[i + 1]);
    if (a == "--reps") reps = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--dir") dir = argv[i + 1];
  }
  sim::TempFolder tmp;
  std::string base = dir.empty() ? tmp.Path() : dir;
  std::string archive = sim::JoinPath(base, "archive.gz");
  if (!bench::MakeArchive(archive, sizeMb << 20)) {
    std::fprintf(stderr, "bench_images: cannot make the archive\n");
    return 1;
  }
  double mb = static_cast<double>(sim::FileSize(archive)) / (1 << 20);
  std::string images = sim::JoinPath(base, "images"), shelf = sim::JoinPath(base, "shelf");
  std::string dropped = sim::JoinPath(base, "dropped");
  double bestImages = 1e9, bestSpan = 1e9, bestDrop = 1e9;
  int count = 0;
  for (int r = 0; r < reps; ++r) {
    std::error_code ec;
    fs::remove_all(images, ec);
    fs::create_directories(images);
    Clock::time_point t = Clock::now();
    if (!WriteImages(archive, images, &count)) {
      std::fprintf(stderr, "bench_images: writing the images failed\n");
      return 1;
    }
    bestImages = std::min(bestImages, Seconds(t));
    fs::remove_all(shelf, ec);
    fs::create_directories(shelf);
    t = Clock::now();
    if (!SpanWrite(archive, shelf)) {
      std::fprintf(stderr, "bench_images: spanning over simulated floppies failed\n");
      return 1;
    }
    bestSpan = std::min(bestSpan, Seconds(t));
    fs::remove_all(dropped, ec);
    fs::create_directories(dropped);
    t = Clock::now();
    if (!DropOnImages(archive, dropped)) {
      std::fprintf(stderr, "bench_images: the drop onto a folder of images failed\n");
      return 1;
    }
    bestDrop = std::min(bestDrop, Seconds(t));
  }
  bool same = ImagesHold(archive, images, count);
  double imagesRate = mb / bestImages, spanRate = mb / bestSpan, dropRate = mb / bestDrop;
  std::printf("archive %.1f MB in %d images of 1.44 MB: %.1f MB/s (best of %d)\n", mb, count, imagesRate, reps);
  std::printf("the same over simulated floppies:        %.1f MB/s\n", spanRate);
  std::printf("images / floppies: %.2f (at least 1 expected)\n", imagesRate / spanRate);
  std::printf("dropped as the window drops it, onto images: %.1f MB/s, %.2f of the floppies (at least 1 expected)\n",
              dropRate, dropRate / spanRate);
  std::printf("pieces read back from the images: %s\n", same ? "identical" : "DIFFERENT");
  char figure[64], note[96];
  std::snprintf(figure, sizeof figure, "%.1f MB/s", imagesRate);
  std::snprintf(note, sizeof note, "floppies %.1f MB/s, ratio %.2f", spanRate, imagesRate / spanRate);
  std::printf("summary\twrite %lld MB as images\t%s\t%s\n", sizeMb, figure, note);
  std::printf("summary\tpieces read back\t%s\t%d images\n", same ? "identical" : "DIFFERENT", count);
  std::snprintf(figure, sizeof figure, "%.1f MB/s", dropRate);
  std::snprintf(note, sizeof note, "floppies %.1f MB/s, ratio %.2f", spanRate, dropRate / spanRate);
  std::printf("summary\tdrop of %lld MB onto images\t%s\t%s\n", sizeMb, figure, note);
  return same ? 0 : 1;
}
