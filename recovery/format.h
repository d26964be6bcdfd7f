// The recovery file: its name beside the set's pieces, its header (identity, slice table, CRCs) and their checks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recovery {

// The layout is written down in FORMAT.md beside this file.
constexpr uint8_t kMagic[8] = {'K', 'V', 'S', 'E', 'C', 0x0D, 0x0A, 0x1A};
constexpr uint16_t kVersion = 1;
// Most recovery files of one set; N + K <= kMaxSlices (matrix.h) as well.
constexpr int kMaxRecoveryCount = 32;
// Bytes of a header before the slice table, per data slice, per recovery slice, and its CRC.
constexpr size_t kFixedHeaderSize = 32;
constexpr size_t kSliceEntrySize = 12;
constexpr size_t kRecoveryEntrySize = 4;
constexpr size_t kHeaderCrcSize = 4;

// The header's size for N data slices and K recovery slices.
constexpr size_t HeaderSize(int dataCount, int recoveryCount) {
  return kFixedHeaderSize + kSliceEntrySize * static_cast<size_t>(dataCount) +
         kRecoveryEntrySize * static_cast<size_t>(recoveryCount) + kHeaderCrcSize;
}
// The largest header there can be: every reader reads at most this much before it knows the real size.
constexpr size_t kMaxHeaderSize = HeaderSize(255, kMaxRecoveryCount);

// The room a data floppy must keep free so that a recovery file of a set of
// N data slices fits on a blank floppy of its kind: the recovery file is the
// header and the longest slice, the piece 8 bytes of span header and it.
constexpr int64_t RecoveryRoom(int dataCount, int recoveryCount) {
  return static_cast<int64_t>(HeaderSize(dataCount, recoveryCount)) - 8;
}
// That room for an archive of `totalLength` bytes written on floppies that
// each have `freeSpace` bytes free: N counted with the room taken off each
// piece. -1 when the set would have more than kMaxSlices - K pieces (too
// large for recovery floppies) or the room leaves no slice.
int64_t RecoveryRoomFor(int64_t totalLength, int64_t freeSpace, int recoveryCount);

// One data slice as the pieces carry it.
struct SliceEntry {
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t crc = 0;  // CRC-32 of the slice's bytes
  bool operator==(const SliceEntry& o) const { return offset == o.offset && length == o.length && crc == o.crc; }
};

// What a recovery header says. All recovery files of one set carry the same
// header but for `index` (and so the header's own CRC).
struct RecoveryHeader {
  // The set's identity: the archive's length and the last 8 bytes of the
  // archive, the gzip trailer (its CRC-32 and its length, both little-endian;
  // 0 and 0 for an archive shorter than 8 bytes).
  uint32_t totalLength = 0;
  uint32_t trailerCrc = 0;
  uint32_t trailerLength = 0;
  int recoveryCount = 0;  // K
  int index = 0;          // r, 1..K: which recovery slice this file carries
  // The length of every recovery slice: the longest data slice (the others
  // are taken as padded with zeros up to it).
  uint32_t sliceLength = 0;
  std::vector<SliceEntry> slices;      // N entries, in piece order
  std::vector<uint32_t> recoveryCrcs;  // K entries: CRC-32 of recovery slices 1..K

  int DataCount() const { return static_cast<int>(slices.size()); }
  // Same set and same recovery code: everything but the index.
  bool SameSet(const RecoveryHeader& o) const;
};

enum class HeaderStatus {
  kOk,
  kTooShort,    // fewer bytes than the header needs
  kBadMagic,    // not a recovery file
  kBadVersion,  // a later format than this build reads
  kBadCounts,   // N, K or r out of their bounds
  kBadCrc,      // the header's own CRC-32 differs: damaged
  kBadTable,    // the slices do not tile the archive, or the lengths disagree
  kBadLength,   // the file is not header + recovery slice long (cut or lengthened)
};

// A short French text for a status, for the console lines.
const char* HeaderStatusText(HeaderStatus status);

// The set's identity from the archive's length and its last 8 bytes
// (`tail` holds min(8, totalLength) bytes, the archive's end).
void SetIdentity(RecoveryHeader& h, uint32_t totalLength, const uint8_t* tail, size_t tailLength);

// The header's bytes (HeaderSize(N, K) of them, ending with its CRC-32).
std::string SerializeHeader(const RecoveryHeader& h);

// Reads a header from the first `size` bytes of a file; never reads past
// them. kOk only when every check holds: magic, version, counts, CRC, the
// slice table tiles [0, totalLength) in order without gap or overlap, every
// slice is at least 1 byte, the longest is sliceLength. `headerSize` is set
// to the header's size when the counts could be read.
HeaderStatus ParseHeader(const uint8_t* data, size_t size, RecoveryHeader& h, size_t* headerSize = nullptr);

// The name of recovery file r of the set whose target name (or series base
// name, "a:\lettre.txt.gz") is `targetName`: "a:\lettre.txt.gz-secours1".
// An older reader takes only names ending in ".gz" or ".gz.1" and the
// replacement searches "lettre.txt.gz.*": this name matches none of them.
std::string RecoveryFileName(const std::string& targetName, int index);

// The recovery index of a name made by RecoveryFileName for `targetName`, in
// any letter case; 0 when `name` is not one.
int RecoveryIndexOfName(const std::string& targetName, const std::string& name);

// CRC-32 (the gzip one) of a buffer, continuing `crc`.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace recovery
