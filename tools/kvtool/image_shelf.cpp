// A folder of floppy images as a shelf of floppy folders: the files of each image copied out, changed floppies written
// back.
#include "tools/kvtool/image_shelf.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "floppyimg/drive.h"
#include "sim/files.h"
#include "texts/kvtool.h"

namespace fs = std::filesystem;

namespace kvtool {

namespace {

using Files = std::map<std::string, std::string>;

// The files of the root of an image, by name; false when it cannot be read.
bool ImageFiles(const std::string& path, Files& files, floppyimg::Format* format) {
  // Opens the image and lists its root; `format` is written only on success, so after a failure
  // the caller's value stands.
  floppyimg::Image image;
  std::vector<floppyimg::Entry> entries;
  if (image.Open(path.c_str()) != floppyimg::Status::kOk || image.List("", &entries) != floppyimg::Status::kOk)
    return false;
  for (const floppyimg::Entry& e : entries) {
    // Only the root's files are copied; folders inside the image and what they hold are passed
    // over.
    if (e.isFolder) continue;
    std::string bytes;
    if (image.ReadFile(e.name, &bytes) != floppyimg::Status::kOk) continue;  // a damaged file is a lost one
    files[e.name] = bytes;
  }
  if (format) {
    // 1440 sectors give k720 and 5760 give k2880; every other count, 2880 included, is taken as
    // k1440.
    uint32_t sectors = image.GetGeometry().totalSectors;
    *format = sectors == 1440   ? floppyimg::Format::k720
              : sectors == 5760 ? floppyimg::Format::k2880
                                : floppyimg::Format::k1440;
  }
  return true;
}

// The counterpart of ImageFiles for a scratch folder, in the same map form so that the two can be
// compared with ==. Subfolders are skipped, and a folder that cannot be opened gives an empty map.
Files FolderFiles(const fs::path& folder) {
  Files files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files[it->path().filename().string()] = sim::ReadBytes(it->path().string());
  return files;
}

}  // namespace

bool ShelfFromImages(const std::string& images, const std::string& scratch, ImageShelf& set) {
  set.images = images;
  set.scratch = scratch;
  std::vector<std::string> firsts;
  std::error_code ec;
  for (fs::directory_iterator it(images, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The name needs at least one character before "-1.img". "SET-11.img" does not match, as its
    // last six characters are "11.img".
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "-1.img") == 0) firsts.push_back(name);
  }
  // Directory order is unspecified; sorting makes the choice of set the same on each run.
  std::sort(firsts.begin(), firsts.end());
  if (firsts.empty()) {
    std::fprintf(stderr, texts::kKvtoolNoFirstImage, images.c_str());
    return false;
  }
  set.setName = firsts.front().substr(0, firsts.front().size() - 6);
  // Numbers must follow on without a gap: with images 1, 2 and 4, `count` ends at 2 and image 4 is
  // not read.
  for (int n = 1;; ++n) {
    fs::path image = fs::path(images) / floppyimg::ImageFileName(set.setName, n);
    if (!fs::exists(image, ec)) break;
    set.count = n;
    fs::path folder = fs::path(scratch) / ("disk-" + std::to_string(n));
    // Made before the image is read, so that an unreadable floppy still has its folder; without it
    // ImagesFromShelf would stop at that number and miss the later ones.
    fs::create_directories(folder, ec);
    Files files;
    // An image that cannot be read is a floppy lost: its folder stays empty.
    if (!ImageFiles(image.string(), files, n == 1 ? &set.format : nullptr))
      std::fprintf(stderr, texts::kKvtoolImageUnreadable, image.string().c_str());
    for (const auto& f : files) sim::WriteBytes((folder / f.first).string(), f.second);
  }
  return true;
}

bool ImagesFromShelf(const ImageShelf& set) {
  bool ok = true;
  std::error_code ec;
  // Goes by the folders present and not by `count`, so a disk-N added after the last one gets an
  // image too. The first missing number ends the walk.
  for (int n = 1;; ++n) {
    fs::path folder = fs::path(set.scratch) / ("disk-" + std::to_string(n));
    if (!fs::is_directory(folder, ec)) break;
    Files wanted = FolderFiles(folder);
    std::string path = (fs::path(set.images) / floppyimg::ImageFileName(set.setName, n)).string();
    Files now;
    // Names and bytes must both match for an image to be left alone. One that is missing or cannot
    // be read is rebuilt, even from an empty folder. A damaged file inside a readable image is
    // absent from both maps, so it causes no rewrite by itself.
    if (fs::exists(path, ec) && ImageFiles(path, now, nullptr) && now == wanted) continue;
    // The second argument differs from floppy to floppy: disk-3 gets 0x4B560003.
    floppyimg::Image image = floppyimg::Image::Blank(set.format, 0x4B560000u + static_cast<uint32_t>(n));
    floppyimg::Status s = floppyimg::Status::kOk;
    for (const auto& f : wanted) {
      s = image.WriteFile(f.first, f.second, floppyimg::DosStamp());
      if (s != floppyimg::Status::kOk) break;
    }
    // Saved only when every file went in, so a floppy whose files do not fit leaves its present
    // image untouched.
    if (s == floppyimg::Status::kOk) s = image.Save(path.c_str());
    if (s != floppyimg::Status::kOk) {
      std::fprintf(stderr, texts::kKvtoolImageNotWritten, path.c_str(), floppyimg::StatusText(s));
      // The failure is remembered for the result, but the loop goes on and the later floppies are
      // still written.
      ok = false;
    }
  }
  return ok;
}

}  // namespace kvtool
