// A FAT12 floppy image held in memory: blank standard images, and listing, reading, writing and deleting its files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace floppyimg {

// What an operation gives back. StatusText turns each into the user's text.
enum class Status {
  kOk,
  kCannotOpen,     // the image file cannot be opened or read
  kCannotSave,     // the image file cannot be written or put under its name
  kNotFat12,       // no FAT12 boot sector, or a geometry that makes no sense
  kCutShort,       // the file is shorter than the floppy its boot sector describes
  kTooLarge,       // larger than any floppy
  kNotFound,       // no file or folder of that name
  kIsFolder,       // a folder where a file was named
  kNotFolder,      // a file where a folder was named
  kReadOnly,       // the file is read-only, or is the volume's label
  kBadName,        // a name a floppy cannot hold (or a path where a name is expected)
  kDiskFull,       // not enough free clusters
  kRootFull,       // no room left in the root folder
  kChainDamaged,   // a file's cluster chain leaves the floppy, loops, or ends before the file
  kFolderDamaged,  // a folder's entries or clusters cannot be read
  kSourceFailed,   // the bytes to write could not be had
  kSinkFailed,     // the receiver of the bytes read refused them
};
const char* StatusText(Status status);

// The standard floppy formats and their geometry.
enum class Format { k720, k1440, k2880 };
struct Geometry {
  uint16_t bytesPerSector;
  uint8_t sectorsPerCluster;
  uint16_t reservedSectors;
  uint8_t fatCount;
  uint16_t rootEntries;
  uint32_t totalSectors;
  uint8_t media;
  uint16_t sectorsPerFat;
  uint16_t sectorsPerTrack;
  uint16_t heads;
};
Geometry StandardGeometry(Format format);
// The format of a size in kilobytes (720, 1440, 2880); false for another.
bool FormatFromKilobytes(int kilobytes, Format* format);

// A date and a time as a directory entry holds them (DOS format: date =
// (year - 1980) << 9 | month << 5 | day, time = hour << 11 | minute << 5 |
// seconds / 2).
struct DosStamp {
  uint16_t date = 0x21;  // 1980-01-01
  uint16_t time = 0;
};
DosStamp MakeDosStamp(int year, int month, int day, int hour, int minute, int second);

// One entry of a folder.
struct Entry {
  std::string name;         // the long name in CP1252 ('_' for what it cannot show), else the 8.3 name
  std::u16string longName;  // empty when the entry has only its 8.3 name
  std::string shortName;    // "LETTRE~1.GZ"
  bool isFolder = false;
  uint8_t attributes = 0;
  uint32_t size = 0;
  uint16_t firstCluster = 0;
  DosStamp written;
};

// The image of a whole floppy, in memory (at most a few megabytes). Every
// operation checks the image as it goes: an image made by others, damaged
// or hostile, gives a status and never a crash, a loop or a byte read or
// written outside the image. Nothing reaches the image file before Save.
class Image {
 public:
  // A blank formatted floppy: boot sector with its parameters, boot code
  // that says the floppy cannot start the machine, empty FATs and root.
  static Image Blank(Format format, uint32_t volumeId);
  static Image Blank(const Geometry& geometry, uint32_t volumeId);

  // Takes the bytes of an image (a file of another's may be longer than its
  // floppy: the rest is kept as it is). Refuses what is not a FAT12 floppy.
  Status Load(std::vector<uint8_t> bytes);
  // Reads an image file whole.
  Status Open(const char* path);
  // Writes the image to `path` through a temporary file beside it, then
  // renamed: a half-written image never stands under that name.
  Status Save(const char* path) const;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  const Geometry& GetGeometry() const { return geometry_; }

  // The entries of a folder ("" is the root; sub-folders as "A/B" or
  // "A\\B"), without "." and "..", deleted entries and the volume label.
  Status List(const std::string& folder, std::vector<Entry>* entries) const;
  // The entry of a file or folder.
  Status Find(const std::string& path, Entry* entry) const;
  // Gives the file's bytes to `sink` in order, a cluster at a time; a sink
  // that returns false stops the reading (kSinkFailed).
  using Sink = std::function<bool(const uint8_t* bytes, size_t count)>;
  Status ReadFile(const std::string& path, const Sink& sink) const;
  Status ReadFile(const std::string& path, std::string* bytes) const;
  // The clusters that hold a file's bytes, in order (checked as ReadFile
  // checks them), for a reader that seeks; ClusterData is one of them.
  Status FileClusters(const std::string& path, std::vector<uint16_t>* clusters, uint32_t* size) const;
  const uint8_t* ClusterData(uint16_t cluster) const {
    return bytes_.data() + dataStart_ + (cluster - 2u) * clusterBytes_;
  }
  uint32_t ClusterBytes() const { return clusterBytes_; }

  // Creates a file in the root folder, or replaces the file of that name
  // (its long or its 8.3 name, letter case aside), with `size` bytes that
  // `source` fills a part at a time (it returns false when it cannot). The
  // room is checked first: on any failure the files, folders and tables are
  // as they were before (only free clusters may hold part of the bytes).
  using Source = std::function<bool(uint8_t* into, size_t count)>;
  Status WriteFile(const std::string& name, uint32_t size, const Source& source, DosStamp stamp);
  Status WriteFile(const std::string& name, const std::string& bytes, DosStamp stamp);
  // Deletes a file of the root folder. A file whose chain is damaged is
  // left alone (its clusters might be another file's).
  Status DeleteFile(const std::string& name);

  // Bytes of the free clusters.
  uint32_t FreeBytes() const;
  // Bytes a file of `size` bytes takes on this floppy (whole clusters).
  uint32_t ClustersBytes(uint32_t size) const;
  uint32_t ClusterCount() const { return clusters_; }

 private:
  struct Slot;
  struct Located;
  uint32_t FatEntry(uint32_t cluster) const;
  void SetFatEntry(uint32_t cluster, uint32_t value);
  uint32_t FreeClusters() const;
  Status Chain(uint16_t first, uint32_t size, bool wholeChain, std::vector<uint16_t>* clusters) const;
  Status FolderSlots(const Entry* folder, std::vector<uint32_t>* offsets) const;
  void Entries(const std::vector<uint32_t>& offsets, const std::function<bool(Located&)>& visit) const;
  Status Locate(const std::string& path, Located* found) const;
  Status LocateInRoot(const std::string& name, Located* found, bool* exists) const;

  std::vector<uint8_t> bytes_;
  Geometry geometry_{};
  uint32_t fatStart_ = 0;   // byte offset of the first FAT
  uint32_t fatBytes_ = 0;   // bytes of one FAT
  uint32_t rootStart_ = 0;  // byte offset of the root folder
  uint32_t dataStart_ = 0;  // byte offset of cluster 2
  uint32_t clusterBytes_ = 0;
  uint32_t clusters_ = 0;  // data clusters: numbers 2 .. clusters_ + 1
};

}  // namespace floppyimg
