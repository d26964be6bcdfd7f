// A FAT12 floppy image held in memory: boot sector and geometry, the FATs, folders and long names, files.
#include "floppyimg/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "floppyimg/names.h"
#include "platform/file.h"
#include "texts/floppyimg.h"

namespace floppyimg {

namespace {

// Larger than any floppy (a 2.88 MB one is 2949120 bytes), small enough to
// hold in memory; a FAT12 volume cannot be much larger anyway.
const uint64_t kMaxImageBytes = 32u << 20;
// A FAT12 volume has fewer clusters than this: more would be FAT16.
const uint32_t kFat12Limit = 4085;
const uint32_t kEndOfChain = 0xFFF;
const uint8_t kAttrReadOnly = 0x01, kAttrVolume = 0x08, kAttrFolder = 0x10, kAttrArchive = 0x20;
const uint8_t kAttrLongName = 0x0F;
const uint8_t kDeleted = 0xE5;
const uint32_t kEntryBytes = 32;
// The places of the 13 UTF-16 characters in a long-name entry.
const int kLongNameChars[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// A floppy that cannot start the machine says so and restarts it at a key:
// xor ax,ax; mov ds,ax; mov si,msg; next: lodsb; test al,al; jz done;
// mov ah,0Eh; mov bx,7; int 10h; jmp next; done: xor ax,ax; int 16h; int 19h.
const uint8_t kBootCode[] = {0x31, 0xC0, 0x8E, 0xD8, 0xBE, 0x59, 0x7C, 0xAC, 0x84, 0xC0, 0x74, 0x09, 0xB4, 0x0E,
                             0xBB, 0x07, 0x00, 0xCD, 0x10, 0xEB, 0xF2, 0x31, 0xC0, 0xCD, 0x16, 0xCD, 0x19};
// The message follows the code: texts::kFloppyBootMessage.
// The boot sector ends with the two bytes 55 AA that mark it valid.
constexpr size_t kBootSignatureAt = 510;

std::vector<std::u16string> SplitPath(const std::string& path) {
  std::vector<std::u16string> parts;
  std::string part;
  for (char c : path + "/") {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(FromCp1252(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  return parts;
}

}  // namespace

const char* StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return texts::kFloppyOk;
    case Status::kCannotOpen:
      return texts::kFloppyCannotOpen;
    case Status::kCannotSave:
      return texts::kFloppyCannotSave;
    case Status::kNotFat12:
      return texts::kFloppyNotFat12;
    case Status::kCutShort:
      return texts::kFloppyCutShort;
    case Status::kTooLarge:
      return texts::kFloppyTooLarge;
    case Status::kNotFound:
      return texts::kFloppyNotFound;
    case Status::kIsFolder:
      return texts::kFloppyIsFolder;
    case Status::kNotFolder:
      return texts::kFloppyNotFolder;
    case Status::kReadOnly:
      return texts::kFloppyReadOnly;
    case Status::kBadName:
      return texts::kFloppyBadName;
    case Status::kDiskFull:
      return texts::kFloppyDiskFull;
    case Status::kRootFull:
      return texts::kFloppyRootFull;
    case Status::kChainDamaged:
      return texts::kFloppyChainDamaged;
    case Status::kFolderDamaged:
      return texts::kFloppyFolderDamaged;
    case Status::kSourceFailed:
      return texts::kFloppySourceFailed;
    case Status::kSinkFailed:
      return texts::kFloppySinkFailed;
  }
  return texts::kFloppyUnknownStatus;
}

Geometry StandardGeometry(Format format) {
  switch (format) {
    case Format::k720:
      return {512, 2, 1, 2, 112, 1440, 0xF9, 3, 9, 2};
    case Format::k2880:
      return {512, 2, 1, 2, 240, 5760, 0xF0, 9, 36, 2};
    case Format::k1440:
      break;
  }
  return {512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2};
}

bool FormatFromKilobytes(int kilobytes, Format* format) {
  switch (kilobytes) {
    case 720:
      *format = Format::k720;
      return true;
    case 1440:
      *format = Format::k1440;
      return true;
    case 2880:
      *format = Format::k2880;
      return true;
    default:
      return false;
  }
}

DosStamp MakeDosStamp(int year, int month, int day, int hour, int minute, int second) {
  DosStamp s;
  year = std::min(std::max(year, 1980), 2107);
  s.date = static_cast<uint16_t>((year - 1980) << 9 | (month & 15) << 5 | (day & 31));
  s.time = static_cast<uint16_t>((hour & 31) << 11 | (minute & 63) << 5 | ((second / 2) & 31));
  return s;
}

// The entry of a folder as found in the image: where its 8.3 entry and its
// long-name entries lie.
struct Image::Located {
  Entry entry;
  uint32_t offset = 0;
  std::vector<uint32_t> longOffsets;
};

Image Image::Blank(Format format, uint32_t volumeId) { return Blank(StandardGeometry(format), volumeId); }

Image Image::Blank(const Geometry& g, uint32_t volumeId) {
  Image image;
  uint64_t total = static_cast<uint64_t>(g.totalSectors) * g.bytesPerSector;
  if (g.bytesPerSector < 512 || total > kMaxImageBytes) return image;
  std::vector<uint8_t> bytes(static_cast<size_t>(total), 0);
  uint8_t* b = bytes.data();
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b + 3, "KELVANE ", 8);
  Put16(b + 11, g.bytesPerSector);
  b[13] = g.sectorsPerCluster;
  Put16(b + 14, g.reservedSectors);
  b[16] = g.fatCount;
  Put16(b + 17, g.rootEntries);
  if (g.totalSectors < 0x10000)
    Put16(b + 19, g.totalSectors);
  else
    Put32(b + 32, g.totalSectors);
  b[21] = g.media;
  Put16(b + 22, g.sectorsPerFat);
  Put16(b + 24, g.sectorsPerTrack);
  Put16(b + 26, g.heads);
  b[36] = 0x00;  // drive number of a floppy
  b[38] = 0x29;  // the volume id, label and type follow
  Put32(b + 39, volumeId);
  std::memcpy(b + 43, "NO NAME    ", 11);
  std::memcpy(b + 54, "FAT12   ", 8);
  std::memcpy(b + 62, kBootCode, sizeof kBootCode);
  std::memcpy(b + 62 + sizeof kBootCode, texts::kFloppyBootMessage, sizeof texts::kFloppyBootMessage);
  b[kBootSignatureAt] = 0x55;
  b[kBootSignatureAt + 1] = 0xAA;
  // Clusters 0 and 1 of every FAT: the media byte, and an end of chain.
  for (uint32_t f = 0; f < g.fatCount; ++f) {
    uint64_t at = (g.reservedSectors + static_cast<uint64_t>(f) * g.sectorsPerFat) * g.bytesPerSector;
    if (at + 3 > total) return image;
    b[at] = g.media;
    b[at + 1] = 0xFF;
    b[at + 2] = 0xFF;
  }
  if (image.Load(std::move(bytes)) != Status::kOk) image = Image();
  return image;
}

Status Image::Load(std::vector<uint8_t> bytes) {
  *this = Image();
  if (bytes.size() > kMaxImageBytes) return Status::kTooLarge;
  if (bytes.size() < 512) return Status::kNotFat12;
  const uint8_t* b = bytes.data();
  Geometry g{};
  g.bytesPerSector = Le16(b + 11);
  g.sectorsPerCluster = b[13];
  g.reservedSectors = Le16(b + 14);
  g.fatCount = b[16];
  g.rootEntries = Le16(b + 17);
  g.totalSectors = Le16(b + 19) ? Le16(b + 19) : Le32(b + 32);
  g.media = b[21];
  g.sectorsPerFat = Le16(b + 22);
  g.sectorsPerTrack = Le16(b + 24);
  g.heads = Le16(b + 26);
  uint32_t bps = g.bytesPerSector;
  if (bps < 512 || bps > 4096 || !IsPowerOfTwo(bps)) return Status::kNotFat12;
  if (!IsPowerOfTwo(g.sectorsPerCluster) || g.sectorsPerCluster * bps > 32768) return Status::kNotFat12;
  if (g.reservedSectors < 1 || g.fatCount < 1 || g.fatCount > 2 || g.rootEntries < 1 || g.sectorsPerFat < 1)
    return Status::kNotFat12;
  if (g.media != 0xF0 && g.media < 0xF8) return Status::kNotFat12;
  uint64_t rootSectors = (static_cast<uint64_t>(g.rootEntries) * kEntryBytes + bps - 1) / bps;
  uint64_t meta = g.reservedSectors + static_cast<uint64_t>(g.fatCount) * g.sectorsPerFat + rootSectors;
  if (g.totalSectors <= meta) return Status::kNotFat12;
  uint64_t clusters = (g.totalSectors - meta) / g.sectorsPerCluster;
  if (clusters < 1 || clusters >= kFat12Limit) return Status::kNotFat12;
  // The FAT must have an entry for the last cluster (12 bits each).
  uint64_t last = clusters + 1;
  if (last + last / 2 + 1 >= static_cast<uint64_t>(g.sectorsPerFat) * bps) return Status::kNotFat12;
  uint64_t total = static_cast<uint64_t>(g.totalSectors) * bps;
  if (total > kMaxImageBytes) return Status::kTooLarge;
  if (total > bytes.size()) return Status::kCutShort;

  bytes_ = std::move(bytes);
  geometry_ = g;
  fatStart_ = g.reservedSectors * bps;
  fatBytes_ = g.sectorsPerFat * bps;
  rootStart_ = fatStart_ + g.fatCount * fatBytes_;
  dataStart_ = static_cast<uint32_t>(meta * bps);
  clusterBytes_ = g.sectorsPerCluster * bps;
  clusters_ = static_cast<uint32_t>(clusters);
  return Status::kOk;
}

Status Image::Open(const char* path) {
  *this = Image();
  kv::FileHandle file(kv::FileOpenRead(path));
  if (!file.IsOpen()) return Status::kCannotOpen;
  int64_t length = kv::FileLength(file.Get());
  if (length < 0) return Status::kCannotOpen;
  if (static_cast<uint64_t>(length) > kMaxImageBytes) return Status::kTooLarge;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  size_t done = 0;
  while (done < bytes.size()) {
    unsigned want = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 20));
    int n = kv::FileRead(file.Get(), bytes.data() + done, want);
    if (n <= 0) return Status::kCannotOpen;
    done += static_cast<size_t>(n);
  }
  return Load(std::move(bytes));
}

Status Image::Save(const char* path) const {
  if (bytes_.empty()) return Status::kCannotSave;
  std::string temporary = std::string(path) + ".tmp";
  bool ok;
  {
    kv::FileHandle file(kv::FileCreate(temporary.c_str()));
    ok = file.IsOpen();
    size_t done = 0;
    while (ok && done < bytes_.size()) {
      unsigned want = static_cast<unsigned>(std::min<size_t>(bytes_.size() - done, 1u << 20));
      int n = kv::FileWrite(file.Get(), bytes_.data() + done, want);
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    if (file.IsOpen()) ok = kv::FileClose(file.Release()) == 0 && ok;
  }
  if (ok) ok = kv::RenameReplacing(temporary.c_str(), path);
  if (!ok) {
    kv::RemoveFile(temporary.c_str());
    return Status::kCannotSave;
  }
  return Status::kOk;
}

// 12-bit entries: cluster n lies at byte n * 3 / 2 of the FAT, in the low
// 12 bits of the 16-bit word there for an even n, the high 12 for an odd one.
uint32_t Image::FatEntry(uint32_t cluster) const {
  const uint8_t* p = bytes_.data() + fatStart_ + cluster + cluster / 2;
  uint32_t word = Le16(p);
  return cluster & 1 ? word >> 4 : word & 0xFFF;
}

// Every FAT gets the same value: the copies stay equal.
void Image::SetFatEntry(uint32_t cluster, uint32_t value) {
  for (uint32_t f = 0; f < geometry_.fatCount; ++f) {
    uint8_t* p = bytes_.data() + fatStart_ + f * fatBytes_ + cluster + cluster / 2;
    uint32_t word = Le16(p);
    word = cluster & 1 ? (word & 0x000F) | (value & 0xFFF) << 4 : (word & 0xF000) | (value & 0xFFF);
    Put16(p, word);
  }
}

uint32_t Image::FreeClusters() const {
  uint32_t n = 0;
  for (uint32_t c = 2; c < clusters_ + 2; ++c) n += FatEntry(c) == 0;
  return n;
}

uint32_t Image::FreeBytes() const { return FreeClusters() * clusterBytes_; }

uint32_t Image::ClustersBytes(uint32_t size) const {
  if (clusterBytes_ == 0) return size;
  return static_cast<uint32_t>((static_cast<uint64_t>(size) + clusterBytes_ - 1) / clusterBytes_ * clusterBytes_);
}

// The clusters of a chain from `first`: the ones that hold `size` bytes, or
// (wholeChain) every one up to the end mark, which must hold the size at
// least. A cluster number outside the floppy, a free or reserved mark, a
// cluster met twice, or an end before the size is a damaged chain.
Status Image::Chain(uint16_t first, uint32_t size, bool wholeChain, std::vector<uint16_t>* clusters) const {
  clusters->clear();
  uint64_t needed = (static_cast<uint64_t>(size) + clusterBytes_ - 1) / clusterBytes_;
  if (needed > clusters_) return Status::kChainDamaged;
  if (first == 0) return needed == 0 && !wholeChain ? Status::kOk : Status::kChainDamaged;
  if (needed == 0 && !wholeChain) return Status::kOk;
  std::vector<bool> seen(clusters_ + 2, false);
  uint32_t c = first;
  for (;;) {
    if (c < 2 || c >= clusters_ + 2 || seen[c]) return Status::kChainDamaged;
    seen[c] = true;
    clusters->push_back(static_cast<uint16_t>(c));
    if (!wholeChain && clusters->size() == needed) return Status::kOk;
    uint32_t next = FatEntry(c);
    if (next >= 0xFF8) return clusters->size() >= needed ? Status::kOk : Status::kChainDamaged;
    if (next >= 0xFF0) return Status::kChainDamaged;
    c = next;
  }
}

// Byte offsets of a folder's 32-byte slots: the root's fixed area, or the
// clusters of a sub-folder.
Status Image::FolderSlots(const Entry* folder, std::vector<uint32_t>* offsets) const {
  offsets->clear();
  if (!folder) {
    for (uint32_t i = 0; i < geometry_.rootEntries; ++i) offsets->push_back(rootStart_ + i * kEntryBytes);
    return Status::kOk;
  }
  std::vector<uint16_t> clusters;
  if (Chain(folder->firstCluster, 0, true, &clusters) != Status::kOk) return Status::kFolderDamaged;
  for (uint16_t c : clusters) {
    uint32_t at = dataStart_ + (c - 2u) * clusterBytes_;
    for (uint32_t i = 0; i < clusterBytes_ / kEntryBytes; ++i) offsets->push_back(at + i * kEntryBytes);
  }
  return Status::kOk;
}

// The entries of a folder's slots, each with its long name when the
// long-name entries before it form a whole chain (numbers n down to 1, the
// first marked last, each with the checksum of this 8.3 name). A broken
// chain is left aside, as the system does: the file keeps its 8.3 name.
// Each is given to `visit` in order, until it returns false.
void Image::Entries(const std::vector<uint32_t>& offsets, const std::function<bool(Located&)>& visit) const {
  std::vector<char16_t> chars;
  std::vector<uint32_t> longOffsets;
  int expect = 0;  // the number of the next long-name entry, 0 when none is awaited
  uint8_t checksum = 0;
  for (uint32_t at : offsets) {
    const uint8_t* e = bytes_.data() + at;
    if (e[0] == 0x00) break;
    if (e[0] == kDeleted) {
      expect = 0;
      continue;
    }
    if ((e[11] & 0x3F) == kAttrLongName) {
      int number = e[0] & 0x1F;
      if (e[0] & 0x40) {
        expect = number >= 1 && number <= 20 ? number : 0;
        checksum = e[13];
        chars.assign(static_cast<size_t>(expect) * 13, 0);
        longOffsets.clear();
      } else if (expect == 0 || number != expect - 1 || e[13] != checksum || number == 0) {
        expect = 0;
        continue;
      } else {
        expect = number;
      }
      if (expect == 0) continue;
      for (size_t i = 0; i < 13; ++i)
        chars[static_cast<size_t>(expect - 1) * 13 + i] = static_cast<char16_t>(Le16(e + kLongNameChars[i]));
      longOffsets.push_back(at);
      continue;
    }
    bool hasLong = expect == 1 && AliasChecksum(e) == checksum;
    expect = 0;
    if ((e[11] & kAttrVolume) && !(e[11] & kAttrFolder)) continue;
    ShortName packed(reinterpret_cast<const char*>(e), 11);
    if (packed == ".          " || packed == "..         ") continue;
    Located item;
    item.offset = at;
    Entry& entry = item.entry;
    std::string text = ShortNameText(packed);
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':') c = '_';
    // A name of dots alone would read as this folder or the one above.
    if (text.find_first_not_of('.') == std::string::npos) text.assign(text.size() + (text.empty() ? 1 : 0), '_');
    entry.shortName = text;
    if (hasLong) {
      std::u16string name(chars.begin(), std::find(chars.begin(), chars.end(), u'\0'));
      if (IsValidLongName(name)) {
        entry.longName = name;
        item.longOffsets = longOffsets;
      }
    }
    entry.name = entry.longName.empty() ? entry.shortName : ToCp1252(entry.longName);
    // An 8.3 name alone may be shown in small letters: flags of the system
    // that writes "readme.txt" with no long name (0x08 the base, 0x10 the extension).
    if (entry.longName.empty() && (e[12] & 0x18)) {
      size_t dot = entry.name.find('.');
      for (size_t i = 0; i < entry.name.size(); ++i) {
        bool small = i < dot ? (e[12] & 0x08) != 0 : i > dot && (e[12] & 0x10) != 0;
        char& c = entry.name[i];
        if (small && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
    }
    entry.attributes = e[11];
    entry.isFolder = (e[11] & kAttrFolder) != 0;
    entry.firstCluster = Le16(e + 26);
    entry.size = Le32(e + 28);
    entry.written.time = Le16(e + 22);
    entry.written.date = Le16(e + 24);
    if (!visit(item)) return;
  }
}

Status Image::Locate(const std::string& path, Located* found) const {
  if (bytes_.empty()) return Status::kNotFound;
  std::vector<std::u16string> parts = SplitPath(path);
  if (parts.empty()) return Status::kBadName;
  std::vector<uint32_t> offsets;
  Status s = FolderSlots(nullptr, &offsets);
  for (size_t i = 0; s == Status::kOk; ++i) {
    bool matched = false;
    Entries(offsets, [&](Located& l) {
      // The name as listed counts too: a long name with characters CP1252
      // lacks is listed with '_' in their place.
      matched = SameName(l.entry.longName, parts[i]) || SameName(FromCp1252(l.entry.name), parts[i]) ||
                SameName(FromCp1252(l.entry.shortName), parts[i]);
      if (matched) *found = std::move(l);
      return !matched;
    });
    if (!matched) return Status::kNotFound;
    if (i + 1 == parts.size()) return Status::kOk;
    if (!found->entry.isFolder) return Status::kNotFolder;
    s = FolderSlots(&found->entry, &offsets);
  }
  return s;
}

Status Image::LocateInRoot(const std::string& name, Located* found, bool* exists) const {
  *exists = false;
  if (name.find_first_of("/\\") != std::string::npos || !IsValidLongName(FromCp1252(name))) return Status::kBadName;
  Status s = Locate(name, found);
  if (s == Status::kNotFound) return Status::kOk;
  *exists = s == Status::kOk;
  return s;
}

Status Image::List(const std::string& folder, std::vector<Entry>* entries) const {
  entries->clear();
  if (bytes_.empty()) return Status::kNotFound;
  std::vector<uint32_t> offsets;
  Status s;
  if (SplitPath(folder).empty()) {
    s = FolderSlots(nullptr, &offsets);
  } else {
    Located where;
    s = Locate(folder, &where);
    if (s != Status::kOk) return s;
    if (!where.entry.isFolder) return Status::kNotFolder;
    s = FolderSlots(&where.entry, &offsets);
  }
  if (s == Status::kOk)
    Entries(offsets, [entries](Located& l) {
      entries->push_back(std::move(l.entry));
      return true;
    });
  return s;
}

Status Image::Find(const std::string& path, Entry* entry) const {
  Located found;
  Status s = Locate(path, &found);
  if (s == Status::kOk) *entry = found.entry;
  return s;
}

Status Image::FileClusters(const std::string& path, std::vector<uint16_t>* clusters, uint32_t* size) const {
  clusters->clear();
  *size = 0;
  Located found;
  Status s = Locate(path, &found);
  if (s != Status::kOk) return s;
  if (found.entry.isFolder) return Status::kIsFolder;
  s = Chain(found.entry.firstCluster, found.entry.size, false, clusters);
  if (s == Status::kOk) *size = found.entry.size;
  return s;
}

Status Image::ReadFile(const std::string& path, const Sink& sink) const {
  std::vector<uint16_t> clusters;
  uint32_t size = 0;
  Status s = FileClusters(path, &clusters, &size);
  if (s != Status::kOk) return s;
  uint32_t left = size;
  for (uint16_t c : clusters) {
    uint32_t n = std::min(left, clusterBytes_);
    if (!sink(bytes_.data() + dataStart_ + (c - 2u) * clusterBytes_, n)) return Status::kSinkFailed;
    left -= n;
  }
  return Status::kOk;
}

Status Image::ReadFile(const std::string& path, std::string* bytes) const {
  bytes->clear();
  return ReadFile(path, [bytes](const uint8_t* p, size_t n) {
    bytes->append(reinterpret_cast<const char*>(p), n);
    return true;
  });
}

Status Image::WriteFile(const std::string& name, const std::string& bytes, DosStamp stamp) {
  if (bytes.size() > 0xFFFFFFFFu) return Status::kDiskFull;
  size_t at = 0;
  return WriteFile(
      name, static_cast<uint32_t>(bytes.size()),
      [&](uint8_t* into, size_t count) {
        std::memcpy(into, bytes.data() + at, count);
        at += count;
        return true;
      },
      stamp);
}

Status Image::WriteFile(const std::string& name, uint32_t size, const Source& source, DosStamp stamp) {
  if (bytes_.empty()) return Status::kNotFound;
  Located old;
  bool exists = false;
  Status s = LocateInRoot(name, &old, &exists);
  if (s != Status::kOk) return s == Status::kNotFolder ? Status::kBadName : s;
  std::vector<uint16_t> oldClusters;
  if (exists) {
    if (old.entry.isFolder) return Status::kIsFolder;
    if (old.entry.attributes & (kAttrReadOnly | kAttrVolume)) return Status::kReadOnly;
    s = Chain(old.entry.firstCluster, old.entry.size, true, &oldClusters);
    if (old.entry.firstCluster == 0 && old.entry.size == 0) s = Status::kOk;
    if (s != Status::kOk) return s;
  }
  uint64_t needed = (static_cast<uint64_t>(size) + clusterBytes_ - 1) / clusterBytes_;
  if (needed > FreeClusters() + oldClusters.size()) return Status::kDiskFull;

  // The 8.3 name: the name itself when it is one, else an alias that no
  // other entry of the root has.
  std::u16string longName = FromCp1252(name);
  std::vector<uint32_t> rootSlots;
  FolderSlots(nullptr, &rootSlots);
  ShortName packed;
  size_t longEntries = 0;
  if (IsPlainShortName(longName)) {
    packed = PackShortName(longName);
  } else {
    std::vector<ShortName> taken;
    Entries(rootSlots, [&](Located& l) {
      if (!exists || l.offset != old.offset) taken.emplace_back(reinterpret_cast<const char*>(&bytes_[l.offset]), 11);
      return true;
    });
    packed = MakeAlias(longName, taken);
    if (packed.empty()) return Status::kRootFull;
    longEntries = (longName.size() + 12) / 13;
  }

  // Room in the root: the first run of slots free (deleted, past the end
  // mark, or the old file's own) long enough for the entries.
  size_t slotsNeeded = longEntries + 1;
  size_t end = rootSlots.size();
  for (size_t i = 0; i < rootSlots.size(); ++i)
    if (bytes_[rootSlots[i]] == 0x00) {
      end = i;
      break;
    }
  auto isOld = [&](uint32_t at) {
    return exists &&
           (at == old.offset || std::find(old.longOffsets.begin(), old.longOffsets.end(), at) != old.longOffsets.end());
  };
  size_t run = 0, first = 0;
  bool room = false;
  for (size_t i = 0; i < rootSlots.size() && !room; ++i) {
    bool isFree = i >= end || bytes_[rootSlots[i]] == kDeleted || isOld(rootSlots[i]);
    run = isFree ? run + 1 : 0;
    if (run == 1) first = i;
    room = run == slotsNeeded;
  }
  if (!room) return Status::kRootFull;

  // From here on nothing can fail but the source. If it does, the tables
  // (boot sector, FATs, root) and the clusters of the replaced file come back
  // as they were; clusters that were free may keep part of the new bytes.
  // Only that much is kept aside: a copy of the whole image per piece
  // written would cost as much as the writing.
  std::vector<uint8_t> tables(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(dataStart_));
  if (exists) {
    for (uint32_t at : old.longOffsets) bytes_[at] = kDeleted;
    bytes_[old.offset] = kDeleted;
    for (uint16_t c : oldClusters) SetFatEntry(c, 0);
  }
  std::vector<uint16_t> chain;
  for (uint32_t c = 2; c < clusters_ + 2 && chain.size() < needed; ++c)
    if (FatEntry(c) == 0) chain.push_back(static_cast<uint16_t>(c));
  std::vector<uint16_t> reused;
  std::vector<uint8_t> reusedBytes;
  std::sort(oldClusters.begin(), oldClusters.end());
  for (uint16_t c : chain)
    if (std::binary_search(oldClusters.begin(), oldClusters.end(), c)) {
      reused.push_back(c);
      const uint8_t* data = bytes_.data() + dataStart_ + (c - 2u) * clusterBytes_;
      reusedBytes.insert(reusedBytes.end(), data, data + clusterBytes_);
    }
  auto undo = [&] {
    std::copy(tables.begin(), tables.end(), bytes_.begin());
    for (size_t i = 0; i < reused.size(); ++i)
      std::copy_n(reusedBytes.begin() + static_cast<long>(i * clusterBytes_), clusterBytes_,
                  bytes_.begin() + static_cast<std::ptrdiff_t>(dataStart_ + (reused[i] - 2u) * clusterBytes_));
  };
  // The source fills each run of consecutive clusters at once (on a blank
  // floppy the whole file is one run); the end of the last cluster is zeroed.
  uint32_t left = size;
  for (size_t i = 0; i < chain.size();) {
    size_t j = i + 1;
    while (j < chain.size() && chain[j] == chain[j - 1] + 1) ++j;
    uint8_t* data = bytes_.data() + dataStart_ + (chain[i] - 2u) * clusterBytes_;
    uint32_t stretch = static_cast<uint32_t>(j - i) * clusterBytes_;
    uint32_t n = std::min(left, stretch);
    if (!source(data, n)) {
      undo();
      return Status::kSourceFailed;
    }
    std::memset(data + n, 0, stretch - n);
    left -= n;
    i = j;
  }
  for (size_t i = 0; i < chain.size(); ++i) SetFatEntry(chain[i], i + 1 < chain.size() ? chain[i + 1] : kEndOfChain);

  // The long-name entries, last part first, then the 8.3 entry.
  uint8_t sum = AliasChecksum(reinterpret_cast<const uint8_t*>(packed.data()));
  for (size_t k = longEntries; k >= 1; --k) {
    uint8_t* e = bytes_.data() + rootSlots[first + longEntries - k];
    std::memset(e, 0, kEntryBytes);
    e[0] = static_cast<uint8_t>(k | (k == longEntries ? 0x40 : 0));
    e[11] = kAttrLongName;
    e[13] = sum;
    for (int i = 0; i < 13; ++i) {
      size_t at = (k - 1) * 13 + static_cast<size_t>(i);
      uint32_t c = at < longName.size() ? longName[at] : at == longName.size() ? 0x0000 : 0xFFFF;
      Put16(e + kLongNameChars[i], c);
    }
  }
  uint8_t* e = bytes_.data() + rootSlots[first + longEntries];
  std::memset(e, 0, kEntryBytes);
  std::memcpy(e, packed.data(), 11);
  e[11] = kAttrArchive;
  Put16(e + 14, stamp.time);
  Put16(e + 16, stamp.date);
  Put16(e + 18, stamp.date);
  Put16(e + 22, stamp.time);
  Put16(e + 24, stamp.date);
  Put16(e + 26, chain.empty() ? 0 : chain[0]);
  Put32(e + 28, size);
  // Entries taken past the end mark: the slot after them ends the folder.
  size_t after = first + slotsNeeded;
  if (after > end && after < rootSlots.size()) std::memset(bytes_.data() + rootSlots[after], 0, kEntryBytes);
  return Status::kOk;
}

Status Image::DeleteFile(const std::string& name) {
  if (bytes_.empty()) return Status::kNotFound;
  Located old;
  bool exists = false;
  Status s = LocateInRoot(name, &old, &exists);
  if (s != Status::kOk) return s == Status::kNotFolder ? Status::kNotFound : s;
  if (!exists) return Status::kNotFound;
  if (old.entry.isFolder) return Status::kIsFolder;
  if (old.entry.attributes & (kAttrReadOnly | kAttrVolume)) return Status::kReadOnly;
  std::vector<uint16_t> clusters;
  if (old.entry.firstCluster != 0 || old.entry.size != 0) {
    s = Chain(old.entry.firstCluster, old.entry.size, true, &clusters);
    if (s != Status::kOk) return s;
  }
  for (uint32_t at : old.longOffsets) bytes_[at] = kDeleted;
  bytes_[old.offset] = kDeleted;
  for (uint16_t c : clusters) SetFatEntry(c, 0);
  return Status::kOk;
}

}  // namespace floppyimg
