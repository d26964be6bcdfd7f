// Writing and checking recovery headers, and the recovery files' names.
#include "recovery/format.h"

#include <zlib.h>

#include <cstring>

#include "recovery/matrix.h"
#include "texts/read.h"

namespace recovery {

namespace {

// Low byte first, whatever the machine's own byte order; bits above the 16th are dropped. 0x1234
// is stored as 34 12.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

// Get16 returns an unsigned 32-bit value, so shifting the upper half by 16 loses nothing.
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

// Lengths and offsets of a set are signed 32-bit numbers on the pieces.
constexpr uint32_t kMaxLength = 2147483647u;

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  // zlib takes an unsigned length: feed huge buffers in parts.
  while (size > 0) {
    // A buffer of 3 GiB is passed in three parts of 1 GiB. Each call continues the CRC of the one
    // before, and a size of 0 returns `crc` unchanged.
    unsigned part = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    crc = static_cast<uint32_t>(crc32(crc, data, part));
    data += part;
    size -= part;
  }
  return crc;
}

bool RecoveryHeader::SameSet(const RecoveryHeader& o) const {
  return totalLength == o.totalLength && trailerCrc == o.trailerCrc && trailerLength == o.trailerLength &&
         recoveryCount == o.recoveryCount && sliceLength == o.sliceLength && slices == o.slices &&
         recoveryCrcs == o.recoveryCrcs;
}

const char* HeaderStatusText(HeaderStatus status) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new status without a text. The final return serves values outside the enumeration.
  switch (status) {
    case HeaderStatus::kOk:
      return texts::kRecoveryHeaderOk;
    case HeaderStatus::kTooShort:
      return texts::kRecoveryHeaderTooShort;
    case HeaderStatus::kBadMagic:
      return texts::kRecoveryHeaderBadMagic;
    case HeaderStatus::kBadVersion:
      return texts::kRecoveryHeaderBadVersion;
    case HeaderStatus::kBadCounts:
      return texts::kRecoveryHeaderBadCounts;
    case HeaderStatus::kBadCrc:
      return texts::kRecoveryHeaderBadCrc;
    case HeaderStatus::kBadTable:
      return texts::kRecoveryHeaderBadTable;
    case HeaderStatus::kBadLength:
      return texts::kRecoveryHeaderBadLength;
  }
  return "?";
}

void SetIdentity(RecoveryHeader& h, uint32_t totalLength, const uint8_t* tail, size_t tailLength) {
  h.totalLength = totalLength;
  if (totalLength >= 8 && tailLength >= 8) {
    // Counts back from the end, so a longer tail works too: with 10 bytes, the CRC starts at byte
    // 2 and the length at byte 6.
    const uint8_t* t = tail + tailLength - 8;
    h.trailerCrc = Get32(t);
    h.trailerLength = Get32(t + 4);
  } else {
    h.trailerCrc = 0;
    h.trailerLength = 0;
  }
}

// The order of the fields must match the offsets ParseHeader reads: the counts and the size fill
// bytes 10 to 15, the identity starts at 16, and the slice table at 32.
std::string SerializeHeader(const RecoveryHeader& h) {
  const int n = h.DataCount();
  std::string out;
  out.reserve(HeaderSize(n, h.recoveryCount));
  out.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  Put16(out, kVersion);
  Put16(out, static_cast<uint32_t>(n));
  out.push_back(static_cast<char>(h.recoveryCount));
  out.push_back(static_cast<char>(h.index));
  // The largest header, 3224 bytes, fits easily in 16 bits.
  Put16(out, static_cast<uint32_t>(HeaderSize(n, h.recoveryCount)));
  Put32(out, h.totalLength);
  Put32(out, h.trailerCrc);
  Put32(out, h.trailerLength);
  Put32(out, h.sliceLength);
  for (const SliceEntry& s : h.slices) {
    Put32(out, s.offset);
    Put32(out, s.length);
    Put32(out, s.crc);
  }
  // Always writes K entries, with 0 for a CRC not yet known, so the length agrees with the size
  // stored above.
  for (int i = 0; i < h.recoveryCount; ++i)
    Put32(out, i < static_cast<int>(h.recoveryCrcs.size()) ? h.recoveryCrcs[static_cast<size_t>(i)] : 0);
  // Must come last, since it covers every byte before it, including the index.
  Put32(out, Crc32(0, reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  return out;
}

HeaderStatus ParseHeader(const uint8_t* data, size_t size, RecoveryHeader& h, size_t* headerSize) {
  // The magic is tested as soon as 8 bytes are there, so a short file of another kind is reported
  // as kBadMagic and not as too short.
  if (size < sizeof kMagic) return HeaderStatus::kTooShort;
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return HeaderStatus::kBadMagic;
  if (size < kFixedHeaderSize) return HeaderStatus::kTooShort;
  if (Get16(data + 8) != kVersion) return HeaderStatus::kBadVersion;
  const int n = static_cast<int>(Get16(data + 10));
  const int k = data[12];
  const int r = data[13];
  // The counts are bounded before they are used, because the header's size, the reads and the
  // allocations below all depend on them.
  if (n < 1 || k < 1 || k > kMaxRecoveryCount || n + k > kMaxSlices || r < 1 || r > k) return HeaderStatus::kBadCounts;
  const size_t need = HeaderSize(n, k);
  if (Get16(data + 14) != need) return HeaderStatus::kBadCounts;
  // Set before the size and CRC checks, so a caller may receive it even when the status is not
  // kOk.
  if (headerSize) *headerSize = need;
  if (size < need) return HeaderStatus::kTooShort;
  // The last 4 bytes are left out of the sum, as they hold the CRC itself. A damaged header is
  // thus told apart from a table that is intact but inconsistent.
  if (Crc32(0, data, need - kHeaderCrcSize) != Get32(data + need - kHeaderCrcSize)) return HeaderStatus::kBadCrc;

  RecoveryHeader out;
  out.recoveryCount = k;
  out.index = r;
  out.totalLength = Get32(data + 16);
  out.trailerCrc = Get32(data + 20);
  out.trailerLength = Get32(data + 24);
  out.sliceLength = Get32(data + 28);
  if (out.totalLength > kMaxLength) return HeaderStatus::kBadTable;
  const uint8_t* p = data + kFixedHeaderSize;
  // Where the next slice must start. It never exceeds totalLength, so the subtraction in the loop
  // cannot wrap, whereas offset + length could for a huge length. With a total of 1000, slices of
  // 600 and 400 bytes take it to 600, then 1000.
  uint32_t next = 0;
  uint32_t longest = 0;
  out.slices.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j, p += kSliceEntrySize) {
    SliceEntry& s = out.slices[static_cast<size_t>(j)];
    s.offset = Get32(p);
    s.length = Get32(p + 4);
    s.crc = Get32(p + 8);
    // In order, without gap or overlap, inside the archive.
    if (s.offset != next || s.length == 0 || s.length > out.totalLength - s.offset) return HeaderStatus::kBadTable;
    next = s.offset + s.length;
    if (s.length > longest) longest = s.length;
  }
  // The slices must reach exactly to the archive's end; a table that stops short passes every test
  // in the loop.
  if (next != out.totalLength || longest != out.sliceLength) return HeaderStatus::kBadTable;
  // An archive shorter than 8 bytes has no trailer.
  if (out.totalLength < 8 && (out.trailerCrc != 0 || out.trailerLength != 0)) return HeaderStatus::kBadTable;
  out.recoveryCrcs.resize(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i, p += kRecoveryEntrySize) out.recoveryCrcs[static_cast<size_t>(i)] = Get32(p);
  h = std::move(out);
  return HeaderStatus::kOk;
}

int64_t RecoveryRoomFor(int64_t totalLength, int64_t freeSpace, int recoveryCount) {
  if (recoveryCount < 1 || recoveryCount > kMaxRecoveryCount || totalLength < 0) return -1;
  // Starts from the smallest room, that of one data slice: 40 + 4 * K bytes, so 48 for K = 2.
  int64_t room = RecoveryRoom(1, recoveryCount);
  // The room grows with N and N with the room: the least fixed point, reached in a few steps.
  for (;;) {
    // Example with K = 2, 1000056 bytes free and an archive of 2500000: room 48 leaves slices of
    // 1000000, so N = 3, which needs 72. Room 72 leaves 999976, N is still 3, and 72 is returned.
    int64_t slice = freeSpace - 8 - room;
    if (slice <= 0) return -1;
    // Rounds up, since a last partial slice needs a floppy too. An empty archive still counts as
    // one piece.
    int64_t n = totalLength <= slice ? 1 : (totalLength + slice - 1) / slice;
    if (n + recoveryCount > kMaxSlices) return -1;
    int64_t need = RecoveryRoom(static_cast<int>(n), recoveryCount);
    if (need <= room) return room;
    // The room only grows, and N is capped by the test above, so the loop ends.
    room = need;
  }
}

std::string RecoveryFileName(const std::string& targetName, int index) {
  return targetName + "-secours" + std::to_string(index);
}

int RecoveryIndexOfName(const std::string& targetName, const std::string& name) {
  std::string stem = targetName + "-secours";
  // One or two digits must follow the stem, enough for kMaxRecoveryCount = 32; this also keeps the
  // index far from overflow.
  if (name.size() <= stem.size() || name.size() > stem.size() + 2) return 0;
  for (size_t i = 0; i < stem.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(name[i]);
    unsigned char b = static_cast<unsigned char>(stem[i]);
    // Only the letters A to Z are folded; other bytes, accented letters included, must match
    // exactly.
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return 0;
  }
  // For the target "a.gz", "A.GZ-SECOURS12" gives 1, then 12. "a.gz-secours07" and
  // "a.gz-secours33" both give 0.
  int index = 0;
  for (size_t i = stem.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    index = index * 10 + (name[i] - '0');
  }
  // Written without leading zeros, from 1 on.
  if (name[stem.size()] == '0' || index < 1 || index > kMaxRecoveryCount) return 0;
  return index;
}

}  // namespace recovery
