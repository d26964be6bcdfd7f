// Hand-made FAT12 images for the tests and the fuzz seeds: raw FAT entries, directory entries and sub-folders.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "floppyimg/image.h"

namespace kvimg {

// Where the parts of an image lie, from its geometry.
struct Layout {
  uint32_t bps, fatStart, fatBytes, fatCount, rootStart, rootEntries, dataStart, clusterBytes;
  explicit Layout(const floppyimg::Geometry& g)
      : bps(g.bytesPerSector),
        fatStart(g.reservedSectors * bps),
        fatBytes(g.sectorsPerFat * bps),
        fatCount(g.fatCount),
        rootStart(fatStart + g.fatCount * fatBytes),
        rootEntries(g.rootEntries),
        dataStart(rootStart + (g.rootEntries * 32 + bps - 1) / bps * bps),
        clusterBytes(g.sectorsPerCluster * bps) {}
  uint32_t Cluster(uint32_t n) const { return dataStart + (n - 2) * clusterBytes; }
  uint32_t RootSlot(uint32_t i) const { return rootStart + i * 32; }
};

// A small floppy for the fuzz seeds and the damage cases: 24 sectors of
// 512 bytes, one per cluster, two FATs of one sector, 16 root entries:
// clusters 2 to 21.
inline floppyimg::Geometry SmallGeometry() { return {512, 1, 1, 2, 16, 24, 0xF0, 1, 12, 2}; }

// The FAT entry of `cluster`, written the way the standard packs 12-bit
// entries, into every FAT (or only into FAT number `onlyFat`).
inline void SetFat(std::vector<uint8_t>& b, const Layout& l, uint32_t cluster, uint32_t value, int onlyFat = -1) {
  for (uint32_t f = 0; f < l.fatCount; ++f) {
    if (onlyFat >= 0 && f != static_cast<uint32_t>(onlyFat)) continue;
    uint8_t* p = b.data() + l.fatStart + f * l.fatBytes + cluster * 3 / 2;
    if (cluster % 2 == 0) {
      p[0] = static_cast<uint8_t>(value);
      p[1] = static_cast<uint8_t>((p[1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
      p[0] = static_cast<uint8_t>((p[0] & 0x0F) | ((value << 4) & 0xF0));
      p[1] = static_cast<uint8_t>(value >> 4);
    }
  }
}
inline uint32_t GetFat(const std::vector<uint8_t>& b, const Layout& l, uint32_t cluster, uint32_t fat = 0) {
  const uint8_t* p = b.data() + l.fatStart + fat * l.fatBytes + cluster * 3 / 2;
  return static_cast<uint32_t>(cluster % 2 == 0 ? (p[0] | (p[1] & 0x0F) << 8) : (p[0] >> 4 | p[1] << 4));
}

// An 8.3 entry at byte `at`: `name11` is the 11-byte form.
inline void PutEntry(std::vector<uint8_t>& b, uint32_t at, const char* name11, uint8_t attributes, uint16_t cluster,
                     uint32_t size) {
  uint8_t* e = b.data() + at;
  std::memset(e, 0, 32);
  std::memcpy(e, name11, 11);
  e[11] = attributes;
  e[24] = 0x21;  // 1980-01-01
  e[26] = static_cast<uint8_t>(cluster);
  e[27] = static_cast<uint8_t>(cluster >> 8);
  for (int i = 0; i < 4; ++i) e[28 + i] = static_cast<uint8_t>(size >> (8 * i));
}

// A long-name entry at byte `at`: number `order` (0x40 added on the last),
// 13 characters of `chars` from `from` (0 then 0xFFFF past its end).
inline void PutLongEntry(std::vector<uint8_t>& b, uint32_t at, uint8_t order, uint8_t checksum,
                         const std::u16string& chars, size_t from) {
  static const int kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  uint8_t* e = b.data() + at;
  std::memset(e, 0, 32);
  e[0] = order;
  e[11] = 0x0F;
  e[13] = checksum;
  for (int i = 0; i < 13; ++i) {
    size_t k = from + static_cast<size_t>(i);
    uint16_t c = k < chars.size() ? chars[k] : k == chars.size() ? 0 : 0xFFFF;
    e[kPlaces[i]] = static_cast<uint8_t>(c);
    e[kPlaces[i] + 1] = static_cast<uint8_t>(c >> 8);
  }
}

// A sub-folder in cluster `cluster` named `name11`, entered at root slot
// `slot`, holding "." and ".." (its parent: the root, cluster 0); returns
// the byte offset of its first free slot.
inline uint32_t AddFolder(std::vector<uint8_t>& b, const Layout& l, uint32_t slot, const char* name11, uint16_t cluster,
                          uint16_t parent = 0) {
  PutEntry(b, l.RootSlot(slot), name11, 0x10, cluster, 0);
  SetFat(b, l, cluster, 0xFFF);
  uint32_t at = l.Cluster(cluster);
  std::memset(b.data() + at, 0, l.clusterBytes);
  PutEntry(b, at, ".          ", 0x10, cluster, 0);
  PutEntry(b, at + 32, "..         ", 0x10, parent, 0);
  return at + 64;
}

}  // namespace kvimg
