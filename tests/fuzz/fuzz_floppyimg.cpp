// Fuzz target of the floppy image reader and writer: any boot sector, FAT, folder entries and long-name chains,
// listed to three folders deep, their first files read, then a piece written, read back and another file deleted.
#include <cstdint>
#include <string>
#include <vector>

#include "floppyimg/image.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using floppyimg::Entry;
using floppyimg::Image;
using floppyimg::Status;

// An image cut short after its tables reads as a blank rest of the floppy
// when that floppy is small: the fuzzer then works on the tables, not on
// megabytes of data clusters.
const size_t kMaxPadded = 64 * 1024;

size_t DeclaredBytes(const std::vector<uint8_t>& b) {
  if (b.size() < 36) return 0;
  size_t sectors = static_cast<size_t>(b[19] | b[20] << 8);
  if (sectors == 0)
    sectors =
        static_cast<size_t>(b[32] | b[33] << 8) | static_cast<size_t>(b[34]) << 16 | static_cast<size_t>(b[35]) << 24;
  return sectors * static_cast<size_t>(b[11] | b[12] << 8);
}

// Each look-up reads the folders of its path again, and folders may hold
// themselves: a run lists and reads this many times at most.
int g_budget = 0;

void Walk(const Image& image, const std::string& folder, int depth) {
  if (--g_budget < 0) return;
  std::vector<Entry> entries;
  Status s = image.List(folder, &entries);
  if (s != Status::kOk) {
    kvfuzz::Check(s == Status::kFolderDamaged || s == Status::kNotFound || s == Status::kNotFolder,
                  "a folder that cannot be listed gives another status", floppyimg::StatusText(s));
    return;
  }
  // Each look-up reads its folder again: the first entries of each are
  // enough for the reader's paths, and keep a run short.
  if (entries.size() > 16) entries.resize(16);
  for (const Entry& e : entries) {
    if (--g_budget < 0) return;
    kvfuzz::Check(!e.name.empty() && !e.shortName.empty(), "an entry without a name");
    kvfuzz::Check(e.name.find_first_of("/\\") == std::string::npos, "a name with a path separator", e.name);
    std::string path = folder.empty() ? e.name : folder + "/" + e.name;
    if (e.isFolder) {
      if (depth < 3) Walk(image, path, depth + 1);
      continue;
    }
    size_t got = 0;
    s = image.ReadFile(path, [&](const uint8_t* p, size_t n) {
      kvfuzz::Check(p >= image.Bytes().data() && p + n <= image.Bytes().data() + image.Bytes().size(),
                    "bytes read from outside the image");
      got += n;
      return true;
    });
    // A name met twice in a folder, in any case or as another file's 8.3
    // name, reads the first of them: the size is that of the entry found.
    Entry found;
    if (s == Status::kOk)
      kvfuzz::Check(image.Find(path, &found) == Status::kOk && got == found.size, "a file read is not its size");
    kvfuzz::Check(s != Status::kNotFound && s != Status::kBadName, "a file listed cannot be found by its name", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  Image image;
  Status s = image.Load(bytes);
  if (s == Status::kCutShort) {
    size_t declared = DeclaredBytes(bytes);
    if (declared > size && declared <= kMaxPadded) {
      bytes.resize(declared, 0);
      s = image.Load(bytes);
    }
  }
  if (s != Status::kOk) {
    kvfuzz::Check(image.Bytes().empty(), "a refused image keeps bytes");
    std::vector<Entry> entries;
    kvfuzz::Check(image.List("", &entries) != Status::kOk, "a refused image lists");
    return 0;
  }
  const size_t imageBytes = image.Bytes().size();
  g_budget = 16;
  Walk(image, "", 0);

  // A piece written by the program: all of it or nothing.
  const std::string name = "fuzz\xE9 piece.gz.1";
  std::string piece(size % 3000, '\0');
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(data[i % size] ^ i);
  Entry old;
  bool existed = image.Find(name, &old) == Status::kOk;
  uint32_t freeBefore = image.FreeBytes();
  std::vector<uint8_t> before = image.Bytes();
  s = image.WriteFile(name, piece, floppyimg::MakeDosStamp(2026, 12, 21, 9, 0, 0));
  kvfuzz::Check(image.Bytes().size() == imageBytes, "the image changed size");
  if (s == Status::kOk) {
    std::string back;
    kvfuzz::Check(image.ReadFile(name, &back) == Status::kOk && back == piece, "the piece written reads otherwise");
    if (!existed)
      kvfuzz::Check(image.FreeBytes() == freeBefore - image.ClustersBytes(static_cast<uint32_t>(piece.size())),
                    "the free space is not what the piece took");
    Image reloaded;
    kvfuzz::Check(reloaded.Load(image.Bytes()) == Status::kOk, "the image written is no longer a floppy");
  } else {
    kvfuzz::Check(image.Bytes() == before, "a refused write changed the image", floppyimg::StatusText(s));
  }

  // Another file deleted, then the root listed again.
  std::vector<Entry> entries;
  if (image.List("", &entries) == Status::kOk)
    for (const Entry& e : entries)
      if (!e.isFolder && e.name != name) {
        before = image.Bytes();
        s = image.DeleteFile(e.name);
        if (s != Status::kOk) kvfuzz::Check(image.Bytes() == before, "a refused delete changed the image");
        break;
      }
  kvfuzz::Check(image.List("", &entries) == Status::kOk, "the root cannot be listed after a delete");
  return 0;
}
