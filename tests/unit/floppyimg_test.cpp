// Floppy images: blank formats, FAT12 fields, long names and aliases, files written and read, damaged images refused.
#include "texts/floppyimg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "floppyimg/drive.h"
#include "floppyimg/image.h"
#include "floppyimg/names.h"
#include "sim/files.h"
#include "tests/unit/floppyimg_craft.h"

using floppyimg::DosStamp;
using floppyimg::Entry;
using floppyimg::Format;
using floppyimg::Image;
using floppyimg::Status;

namespace {

const DosStamp kStamp = floppyimg::MakeDosStamp(2026, 12, 21, 9, 30, 44);

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

std::vector<Entry> ListOf(const Image& image, const std::string& folder = "") {
  std::vector<Entry> entries;
  EXPECT_EQ(image.List(folder, &entries), Status::kOk) << folder;
  return entries;
}

std::string Read(const Image& image, const std::string& name) {
  std::string bytes;
  EXPECT_EQ(image.ReadFile(name, &bytes), Status::kOk) << name;
  return bytes;
}

// Every FAT copy holds the same bytes.
void ExpectFatsEqual(const Image& image) {
  kvimg::Layout l(image.GetGeometry());
  const std::vector<uint8_t>& b = image.Bytes();
  for (uint32_t f = 1; f < l.fatCount; ++f)
    ASSERT_TRUE(
        std::equal(b.data() + l.fatStart, b.data() + l.fatStart + l.fatBytes, b.data() + l.fatStart + f * l.fatBytes))
        << "FAT " << f + 1 << " differs from the first";
}

std::vector<uint8_t> LoadedBytes(std::vector<uint8_t> b) {
  Image image;
  EXPECT_EQ(image.Load(std::move(b)), Status::kOk);
  return image.Bytes();
}

// The checksum of an 8.3 name computed the way the standard writes it: a
// rotation right of the byte, then the next character added.
uint8_t ReferenceChecksum(const std::string& name11) {
  unsigned sum = 0;
  for (char c : name11) sum = (((sum >> 1) | (sum << 7)) + static_cast<unsigned char>(c)) & 0xFF;
  return static_cast<uint8_t>(sum);
}

}  // namespace

TEST(FloppyImageFormat, BlankImagesHaveTheStandardBootSectorAndEmptyTables) {
  struct {
    Format format;
    size_t bytes;
    uint8_t spc;
    uint16_t rootEntries, total;
    uint8_t media;
    uint16_t fatSectors, spt;
    uint32_t freeBytes;
  } cases[] = {
      {Format::k720, 737280, 2, 112, 1440, 0xF9, 3, 9, 713 * 1024},
      {Format::k1440, 1474560, 1, 224, 2880, 0xF0, 9, 18, 2847 * 512},
      {Format::k2880, 2949120, 2, 240, 5760, 0xF0, 9, 36, 2863 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    Image image = Image::Blank(c.format, 0x12345678);
    const std::vector<uint8_t>& b = image.Bytes();
    ASSERT_EQ(b.size(), c.bytes);
    EXPECT_EQ(b[0], 0xEB);
    EXPECT_EQ(b[2], 0x90);
    EXPECT_EQ(Le16(b, 11), 512);
    EXPECT_EQ(b[13], c.spc);
    EXPECT_EQ(Le16(b, 14), 1);
    EXPECT_EQ(b[16], 2);
    EXPECT_EQ(Le16(b, 17), c.rootEntries);
    EXPECT_EQ(Le16(b, 19), c.total);
    EXPECT_EQ(b[21], c.media);
    EXPECT_EQ(Le16(b, 22), c.fatSectors);
    EXPECT_EQ(Le16(b, 24), c.spt);
    EXPECT_EQ(Le16(b, 26), 2);
    EXPECT_EQ(b[38], 0x29);
    EXPECT_EQ(Le16(b, 39) | Le16(b, 41) << 16, 0x12345678);
    EXPECT_EQ(std::string(b.begin() + 54, b.begin() + 62), "FAT12   ");
    EXPECT_EQ(b[510], 0x55);
    EXPECT_EQ(b[511], 0xAA);
    // The jump lands on the boot code, which points at its message.
    EXPECT_EQ(b[1] + 2, 0x3E);
    EXPECT_EQ(b[0x3E + 5] | b[0x3E + 6] << 8, 0x7C00 + 0x59);
    EXPECT_EQ(b[0x59], 'C');
    // Both FATs start with the media byte and an end mark, and nothing else is taken.
    kvimg::Layout l(image.GetGeometry());
    for (uint32_t f = 0; f < 2; ++f) {
      size_t at = l.fatStart + f * l.fatBytes;
      EXPECT_EQ(b[at], c.media);
      EXPECT_EQ(b[at + 1], 0xFF);
      EXPECT_EQ(b[at + 2], 0xFF);
      EXPECT_TRUE(std::all_of(b.data() + at + 3, b.data() + at + l.fatBytes, [](uint8_t v) { return v == 0; }));
    }
    EXPECT_EQ(image.FreeBytes(), c.freeBytes);
    EXPECT_TRUE(ListOf(image).empty());
    Format f;
    ASSERT_TRUE(floppyimg::FormatFromKilobytes(static_cast<int>(c.bytes / 1024), &f));
    EXPECT_EQ(f, c.format);
  }
  Format f;
  EXPECT_FALSE(floppyimg::FormatFromKilobytes(1200, &f));
}

TEST(FloppyImageFat, TwelveBitEntriesArePackedAcrossByteBoundaries) {
  Image image = Image::Blank(Format::k1440, 1);
  // A first file of 0x121 clusters takes 2 .. 0x122; the next one gets
  // 0x123 (odd: the high 12 bits of its word) and 0x124 (even: the low 12).
  ASSERT_EQ(image.WriteFile("A.BIN", std::string(0x121 * 512, 'a'), kStamp), Status::kOk);
  ASSERT_EQ(image.WriteFile("B.BIN", std::string(513, 'b'), kStamp), Status::kOk);
  kvimg::Layout l(image.GetGeometry());
  const std::vector<uint8_t>& b = image.Bytes();
  for (uint32_t f = 0; f < 2; ++f) {
    size_t fat = l.fatStart + f * l.fatBytes;
    // Clusters 2 and 3: 0x003 and 0x004 in three bytes.
    EXPECT_EQ(b[fat + 3], 0x03);
    EXPECT_EQ(b[fat + 4], 0x40);
    EXPECT_EQ(b[fat + 5], 0x00);
    // 0x122 (even) ends the first file, 0x123 (odd) points at 0x124, which ends.
    size_t at = fat + 0x122 * 3 / 2;
    EXPECT_EQ(b[at], 0xFF);
    EXPECT_EQ(b[at + 1], 0x4F);
    EXPECT_EQ(b[at + 2], 0x12);
    EXPECT_EQ(b[at + 3], 0xFF);
    EXPECT_EQ(b[at + 4], 0x0F);
  }
  // And a chain packed by hand is followed through both kinds of entry.
  std::vector<uint8_t> raw = image.Bytes();
  const uint32_t chain[] = {0x2AB, 0x3CD, 0x5EE, 0x7F1, 0x2AC};
  kvimg::PutEntry(raw, l.RootSlot(2), "HAND    BIN", 0x20, static_cast<uint16_t>(chain[0]), 5 * 512 - 7);
  std::string expected;
  for (size_t i = 0; i < 5; ++i) {
    kvimg::SetFat(raw, l, chain[i], i + 1 < 5 ? chain[i + 1] : 0xFF8 + static_cast<uint32_t>(i));
    std::fill(raw.data() + l.Cluster(chain[i]), raw.data() + l.Cluster(chain[i]) + 512, static_cast<uint8_t>('0' + i));
    expected += std::string(i < 4 ? 512 : 505, static_cast<char>('0' + i));
  }
  Image hand;
  ASSERT_EQ(hand.Load(raw), Status::kOk);
  EXPECT_EQ(Read(hand, "hand.bin"), expected);
  EXPECT_EQ(hand.FreeBytes(), image.FreeBytes() - 5 * 512);
}

TEST(FloppyImageFat, ChainsEndOnEveryEndMarkAndAnythingElseIsDamage) {
  Image blank = Image::Blank(kvimg::SmallGeometry(), 1);
  kvimg::Layout l(blank.GetGeometry());
  struct {
    uint32_t second;  // what cluster 3 (the second of a three-cluster file from 2) points at
    Status status;
  } cases[] = {
      {4, Status::kOk},                // 2 -> 3 -> 4 -> end
      {0xFF8, Status::kChainDamaged},  // ends after two clusters of three
      {0, Status::kChainDamaged},      // a free cluster
      {1, Status::kChainDamaged},      // a reserved number
      {2, Status::kChainDamaged},      // back to the start: a loop
      {3, Status::kChainDamaged},      // to itself
      {22, Status::kChainDamaged},     // past the floppy's last cluster (21)
      {0xFF0, Status::kChainDamaged},  // reserved
      {0xFF7, Status::kChainDamaged},  // a bad cluster
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    std::vector<uint8_t> raw = blank.Bytes();
    kvimg::PutEntry(raw, l.RootSlot(0), "F       BIN", 0x20, 2, 3 * 512);
    kvimg::SetFat(raw, l, 2, 3);
    kvimg::SetFat(raw, l, 3, c.second);
    kvimg::SetFat(raw, l, 4, 0xFFF);
    Image image;
    ASSERT_EQ(image.Load(raw), Status::kOk);
    std::string bytes;
    EXPECT_EQ(image.ReadFile("F.BIN", &bytes), c.status);
    // A damaged chain is not freed (its clusters may be another file's), and a write over it is refused.
    EXPECT_EQ(image.DeleteFile("F.BIN"), c.status);
    if (c.status != Status::kOk) {
      EXPECT_EQ(image.Bytes(), LoadedBytes(raw));
      EXPECT_EQ(image.WriteFile("F.BIN", "x", kStamp), c.status);
      EXPECT_EQ(image.Bytes(), LoadedBytes(raw));
    }
  }
  // Every end mark ends a chain.
  for (uint32_t mark = 0xFF8; mark <= 0xFFF; ++mark) {
    std::vector<uint8_t> raw = blank.Bytes();
    kvimg::PutEntry(raw, l.RootSlot(0), "F       BIN", 0x20, 7, 600);
    kvimg::SetFat(raw, l, 7, 9);
    kvimg::SetFat(raw, l, 9, mark);
    Image image;
    ASSERT_EQ(image.Load(raw), Status::kOk);
    std::string bytes;
    EXPECT_EQ(image.ReadFile("F.BIN", &bytes), Status::kOk) << mark;
    EXPECT_EQ(bytes.size(), 600u);
    EXPECT_EQ(image.DeleteFile("F.BIN"), Status::kOk) << mark;
    EXPECT_EQ(kvimg::GetFat(image.Bytes(), l, 9), 0u);
    EXPECT_EQ(kvimg::GetFat(image.Bytes(), l, 9, 1), 0u);
  }
  // The end mark written is 0xFFF.
  Image image = Image::Blank(kvimg::SmallGeometry(), 1);
  ASSERT_EQ(image.WriteFile("G.BIN", std::string(700, 'g'), kStamp), Status::kOk);
  EXPECT_EQ(kvimg::GetFat(image.Bytes(), l, 2), 3u);
  EXPECT_EQ(kvimg::GetFat(image.Bytes(), l, 3), 0xFFFu);
}

TEST(FloppyImageNames, AliasesFollowTheRulesAndCarryTheirChecksum) {
  using floppyimg::FromCp1252;
  struct {
    const char* longName;
    const char* alias;
  } cases[] = {
      {"lettre.txt.gz.1", "LETTRE~1.1"},
      {"readme.txt", "README.TXT"},
      {"Rapport annuel.pdf", "RAPPOR~1.PDF"},
      {"a+b.c", "A_B~1.C"},
      {".profile", "PROFIL~1"},
      {"x.tar.gz", "XTAR~1.GZ"},
      {"photos.jpeg", "PHOTOS~1.JPE"},
      {"\xE9t\xE9.doc", "_T_~1.DOC"},
      {"plan.dwg.gz.12", "PLANDW~1.12"},
      {"ab", "AB"},
      {"nom long sans ext", "NOMLON~1"},
  };
  for (const auto& c : cases) {
    floppyimg::ShortName packed = floppyimg::MakeAlias(FromCp1252(c.longName), {});
    EXPECT_EQ(floppyimg::ShortNameText(packed), c.alias) << c.longName;
  }
  // A taken alias moves to the next tail, and past ~9 the base gives way.
  std::vector<floppyimg::ShortName> taken;
  for (int i = 0; i < 12; ++i) taken.push_back(floppyimg::MakeAlias(FromCp1252("lettre.txt.gz.1"), taken));
  EXPECT_EQ(floppyimg::ShortNameText(taken[1]), "LETTRE~2.1");
  EXPECT_EQ(floppyimg::ShortNameText(taken[9]), "LETTR~10.1");
  EXPECT_EQ(floppyimg::ShortNameText(floppyimg::MakeAlias(u"readme.txt", {"README  TXT"})), "README~1.TXT");

  for (const char* name : {"README  TXT", "LETTRE~1GZ ", "A          ", "\xE5XYZ    DAT"})
    EXPECT_EQ(floppyimg::AliasChecksum(reinterpret_cast<const uint8_t*>(name)), ReferenceChecksum(name)) << name;
  EXPECT_EQ(ReferenceChecksum("README  TXT"), 0x73);

  struct {
    const char16_t* name;
    bool valid;
  } names[] = {{u"", false},   {u"a/b", false}, {u"a\\b", false},   {u"a:b", false},  {u"a*", false},
               {u"x.", false}, {u"x ", false},  {u".", false},      {u"..", false},   {u"a\x01", false},
               {u" x", true},  {u".x", true},   {u"a b.c d", true}, {u"\x20AC", true}};
  for (const auto& n : names) EXPECT_EQ(floppyimg::IsValidLongName(n.name), n.valid);
  EXPECT_TRUE(floppyimg::IsValidLongName(std::u16string(255, u'n')));
  EXPECT_FALSE(floppyimg::IsValidLongName(std::u16string(256, u'n')));

  // CP1252 both ways, the euro and the letters of 0x80..0x9F included.
  std::string all;
  for (int c = 0x20; c < 0x100; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(floppyimg::ToCp1252(FromCp1252(all)), all);
  EXPECT_EQ(FromCp1252("\x80\x9C"), u"\x20AC\x0153");
  EXPECT_EQ(floppyimg::ToCp1252(u"\x4E2D"), "_");
  EXPECT_TRUE(floppyimg::SameName(FromCp1252("\xC9t\xE9 \x8A"), FromCp1252("\xE9T\xC9 \x9A")));
}

TEST(FloppyImageNames, LongNamesAreWrittenAsChainsOfEntriesBeforeTheAlias) {
  Image image = Image::Blank(Format::k1440, 7);
  // 13 characters fill one entry exactly, 14 need two, 255 need twenty.
  const std::string names[] = {"lettre.txt.gz.1",     std::string(13, 'm'),          std::string(14, 'n'),
                               std::string(255, 'o'), "R\xE9sum\xE9 \x80 2026.gz.3", "SHORT.TXT"};
  kvimg::Layout l(image.GetGeometry());
  for (const std::string& name : names) ASSERT_EQ(image.WriteFile(name, name + "!", kStamp), Status::kOk) << name;
  const std::vector<uint8_t>& b = image.Bytes();
  size_t slot = 0;
  for (const std::string& name : names) {
    std::u16string wide = floppyimg::FromCp1252(name);
    size_t parts = floppyimg::IsPlainShortName(wide) ? 0 : (wide.size() + 12) / 13;
    size_t alias = l.RootSlot(static_cast<uint32_t>(slot + parts));
    std::string name11(b.data() + alias, b.data() + alias + 11);
    for (size_t k = 0; k < parts; ++k) {
      size_t at = l.RootSlot(static_cast<uint32_t>(slot + k));
      EXPECT_EQ(static_cast<size_t>(b[at]), (parts - k) | (k == 0 ? 0x40 : 0)) << name;
      EXPECT_EQ(b[at + 11], 0x0F);
      EXPECT_EQ(b[at + 12], 0);
      EXPECT_EQ(b[at + 13], ReferenceChecksum(name11)) << name;
      EXPECT_EQ(Le16(b, at + 26), 0);
    }
    EXPECT_EQ(b[alias + 11], 0x20);
    slot += parts + 1;
  }
  // After the name: one 0x0000, then 0xFFFF to the end of the entry.
  size_t second = l.RootSlot(5);  // "nnnnnnnnnnnnnn": its entry 2 comes first and holds one 'n'
  EXPECT_EQ(Le16(b, second + 1), u'n');
  EXPECT_EQ(Le16(b, second + 3), 0x0000);
  EXPECT_EQ(Le16(b, second + 5), 0xFFFF);
  EXPECT_EQ(Le16(b, second + 30), 0xFFFF);

  std::vector<Entry> entries = ListOf(image);
  ASSERT_EQ(entries.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(entries[i].size, names[i].size() + 1);
    EXPECT_EQ(entries[i].written.date, kStamp.date);
    EXPECT_EQ(entries[i].written.time, kStamp.time);
    EXPECT_FALSE(entries[i].isFolder);
    EXPECT_EQ(Read(image, names[i]), names[i] + "!");
    EXPECT_EQ(Read(image, entries[i].shortName), names[i] + "!");
  }
  EXPECT_EQ(entries[0].shortName, "LETTRE~1.1");
  EXPECT_EQ(entries[5].shortName, "SHORT.TXT");
  EXPECT_TRUE(entries[5].longName.empty());
  // Letter case aside, in every part of CP1252.
  EXPECT_EQ(Read(image, "r\xC9SUM\xC9 \x80 2026.GZ.3"), names[4] + "!");
  // A name the floppy cannot hold.
  for (const char* bad : {"", "a/b", "x.", "a?b", "tab\there"})
    EXPECT_EQ(image.WriteFile(bad, "x", kStamp), Status::kBadName) << bad;
  EXPECT_EQ(image.WriteFile(std::string(256, 'p'), "x", kStamp), Status::kBadName);
  // The stamp's fields.
  EXPECT_EQ(kStamp.date, (2026 - 1980) << 9 | 12 << 5 | 21);
  EXPECT_EQ(kStamp.time, 9 << 11 | 30 << 5 | 22);
}

TEST(FloppyImageFiles, ReplaceDeleteAndFreeSpaceKeepTheTablesRight) {
  Image image = Image::Blank(Format::k1440, 3);
  const uint32_t full = image.FreeBytes();
  ASSERT_EQ(image.WriteFile("plan.dwg.gz.1", std::string(3000, 'a'), kStamp), Status::kOk);
  EXPECT_EQ(image.FreeBytes(), full - 3072);
  // Replaced under another letter case: still one file, with the new bytes and the name as now given.
  ASSERT_EQ(image.WriteFile("PLAN.DWG.GZ.1", std::string(100, 'b'), kStamp), Status::kOk);
  std::vector<Entry> entries = ListOf(image);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "PLAN.DWG.GZ.1");
  EXPECT_EQ(Read(image, "plan.dwg.gz.1"), std::string(100, 'b'));
  EXPECT_EQ(image.FreeBytes(), full - 512);
  ExpectFatsEqual(image);
  // An empty file takes no cluster.
  ASSERT_EQ(image.WriteFile("vide", "", kStamp), Status::kOk);
  EXPECT_EQ(Read(image, "vide"), "");
  EXPECT_EQ(image.FreeBytes(), full - 512);
  EXPECT_EQ(image.DeleteFile("vide"), Status::kOk);
  EXPECT_EQ(image.DeleteFile("plan.dwg.gz.1"), Status::kOk);
  EXPECT_EQ(image.DeleteFile("plan.dwg.gz.1"), Status::kNotFound);
  EXPECT_EQ(image.FreeBytes(), full);
  EXPECT_TRUE(ListOf(image).empty());
  std::string bytes;
  EXPECT_EQ(image.ReadFile("plan.dwg.gz.1", &bytes), Status::kNotFound);

  // Exactly the free space fits; one byte more is refused and changes nothing.
  std::vector<uint8_t> before = image.Bytes();
  EXPECT_EQ(image.WriteFile("big", std::string(full + 1, 'x'), kStamp), Status::kDiskFull);
  EXPECT_EQ(image.Bytes(), before);
  ASSERT_EQ(image.WriteFile("big", std::string(full, 'x'), kStamp), Status::kOk);
  EXPECT_EQ(image.FreeBytes(), 0u);
  // A replacement may use the space of the file it replaces.
  ASSERT_EQ(image.WriteFile("BIG", std::string(full - 10, 'y'), kStamp), Status::kOk);
  EXPECT_EQ(Read(image, "big"), std::string(full - 10, 'y'));
  EXPECT_EQ(image.WriteFile("other", "z", kStamp), Status::kDiskFull);
  ExpectFatsEqual(image);

  // A source that fails part way leaves the image as it was, the replaced
  // file included: its clusters are written over first, one at a time here.
  ASSERT_EQ(image.DeleteFile("big"), Status::kOk);
  ASSERT_EQ(image.WriteFile("gap", "g", kStamp), Status::kOk);
  ASSERT_EQ(image.WriteFile("big", sim::MakeBytes(full - 1024, 8, false), kStamp), Status::kOk);
  for (const char* name : {"gap", "big"}) ASSERT_EQ(image.DeleteFile(name), Status::kOk);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(image.WriteFile("p" + std::to_string(i), "p", kStamp), Status::kOk);
  for (int i = 0; i < 40; i += 2) ASSERT_EQ(image.DeleteFile("p" + std::to_string(i)), Status::kOk);
  ASSERT_EQ(image.WriteFile("big", sim::MakeBytes(30000, 9, false), kStamp), Status::kOk);
  before = image.Bytes();
  size_t given = 0, calls = 0;
  auto failing = [&](uint8_t* into, size_t count) {
    ++calls;
    if (given > 5000) return false;
    std::fill(into, into + count, 'q');
    given += count;
    return true;
  };
  EXPECT_EQ(image.WriteFile("big", 40000, failing, kStamp), Status::kSourceFailed);
  EXPECT_EQ(calls, 11u);  // cluster by cluster over the freed even clusters, the old file's first
  EXPECT_EQ(image.Bytes(), before);
  EXPECT_EQ(Read(image, "big"), sim::MakeBytes(30000, 9, false));
  // A sink that refuses stops the reading.
  int reads = 0;
  EXPECT_EQ(image.ReadFile("big", [&](const uint8_t*, size_t) { return ++reads < 3; }), Status::kSinkFailed);
  EXPECT_EQ(reads, 3);
}

TEST(FloppyImageFiles, TheRootFolderHoldsItsEntriesAndNoMore) {
  Image image = Image::Blank(Format::k1440, 3);
  char name[24];
  for (int i = 0; i < 224; ++i) {
    std::snprintf(name, sizeof name, "F%d.BIN", i);
    ASSERT_EQ(image.WriteFile(name, "", kStamp), Status::kOk) << i;
  }
  EXPECT_EQ(image.WriteFile("F224.BIN", "", kStamp), Status::kRootFull);
  // A long name of two entries and its alias need three slots together: two freed apart do not hold it.
  ASSERT_EQ(image.DeleteFile("F10.BIN"), Status::kOk);
  ASSERT_EQ(image.DeleteFile("F12.BIN"), Status::kOk);
  EXPECT_EQ(image.WriteFile("un nom long.txt", "x", kStamp), Status::kRootFull);
  ASSERT_EQ(image.DeleteFile("F11.BIN"), Status::kOk);
  ASSERT_EQ(image.WriteFile("un nom long.txt", "x", kStamp), Status::kOk);
  EXPECT_EQ(ListOf(image).size(), 222u);
  // The replaced file's own entries are room for its new ones.
  ASSERT_EQ(image.WriteFile("UN NOM LONG.TXT", "yy", kStamp), Status::kOk);
  EXPECT_EQ(Read(image, "un nom long.txt"), "yy");
}

TEST(FloppyImageFiles, ImagesAreSavedThroughATemporaryFileAndOpenedBack) {
  sim::TempFolder tmp;
  Image image = Image::Blank(Format::k720, 9);
  ASSERT_EQ(image.WriteFile("lettre.txt.gz.1", sim::MakeBytes(5000, 1, false), kStamp), Status::kOk);
  std::string path = tmp / "lettre-1.img";
  ASSERT_EQ(image.Save(path.c_str()), Status::kOk);
  EXPECT_EQ(sim::FileSize(path), 737280);
  EXPECT_FALSE(sim::FileExists(path + ".tmp"));
  Image back;
  ASSERT_EQ(back.Open(path.c_str()), Status::kOk);
  EXPECT_EQ(back.Bytes(), image.Bytes());
  EXPECT_EQ(Read(back, "lettre.txt.gz.1"), sim::MakeBytes(5000, 1, false));
  // A name that cannot be written (a folder stands there): refused, nothing left beside it.
  std::string folder = tmp / "taken.img";
  ASSERT_TRUE(sim::MakeDirs(folder));
  EXPECT_EQ(image.Save(folder.c_str()), Status::kCannotSave);
  EXPECT_FALSE(sim::FileExists(folder + ".tmp"));
  EXPECT_EQ(image.Save((tmp / "no-such-folder/x.img").c_str()), Status::kCannotSave);
  EXPECT_EQ(back.Open((tmp / "missing.img").c_str()), Status::kCannotOpen);
  // An image cut short on the disk.
  sim::WriteBytes(path, sim::ReadBytes(path).substr(0, 700000));
  EXPECT_EQ(back.Open(path.c_str()), Status::kCutShort);
}

TEST(FloppyImageDamage, BootSectorsThatDescribeNoFloppyAreRefused) {
  const std::vector<uint8_t> good = Image::Blank(Format::k1440, 1).Bytes();
  struct {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    Status status;
  } cases[] = {
      {"sector size 0", 11, {0, 0}, Status::kNotFat12},
      {"sector size 256", 11, {0, 1}, Status::kNotFat12},
      {"sector size 513", 11, {1, 2}, Status::kNotFat12},
      {"no sector per cluster", 13, {0}, Status::kNotFat12},
      {"3 sectors per cluster", 13, {3}, Status::kNotFat12},
      {"no reserved sector", 14, {0, 0}, Status::kNotFat12},
      {"no FAT", 16, {0}, Status::kNotFat12},
      {"three FATs", 16, {3}, Status::kNotFat12},
      {"no root entry", 17, {0, 0}, Status::kNotFat12},
      {"no sector", 19, {0, 0}, Status::kNotFat12},
      {"tables larger than the floppy", 19, {30, 0}, Status::kNotFat12},
      {"media byte 0", 21, {0}, Status::kNotFat12},
      {"empty FAT size", 22, {0, 0}, Status::kNotFat12},
      {"a FAT too small for its clusters", 22, {1, 0}, Status::kNotFat12},
      {"FAT16-many clusters", 19, {0x40, 0x1F}, Status::kNotFat12},
      {"larger than the file", 19, {0x41, 0x0B}, Status::kCutShort},
      {"32-bit count past any floppy", 19, {0, 0}, Status::kNotFat12},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = good;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<long>(c.at));
    if (std::string(c.what) == "32-bit count past any floppy") b[35] = 0x10;
    Image image;
    Status s = image.Load(b);
    EXPECT_EQ(s, c.status) << c.what;
    EXPECT_STRNE(floppyimg::StatusText(s), texts::kFloppyOk);
    std::vector<Entry> entries;
    EXPECT_NE(image.List("", &entries), Status::kOk);
    EXPECT_NE(image.WriteFile("x", "y", kStamp), Status::kOk);
    EXPECT_TRUE(image.Bytes().empty());
  }
  Image image;
  EXPECT_EQ(image.Load(std::vector<uint8_t>(511, 0)), Status::kNotFat12);
  EXPECT_EQ(image.Load(std::vector<uint8_t>(1474560, 0)), Status::kNotFat12);
  EXPECT_EQ(image.Load(std::vector<uint8_t>(40u << 20, 0)), Status::kTooLarge);
  EXPECT_EQ(image.Load(std::vector<uint8_t>(good.begin(), good.begin() + 1474048)), Status::kCutShort);
  // Bytes past the floppy stay as they were.
  std::vector<uint8_t> longer = good;
  longer.resize(good.size() + 1000, 0x5A);
  ASSERT_EQ(image.Load(longer), Status::kOk);
  ASSERT_EQ(image.WriteFile("a", std::string(1457664, 'a'), kStamp), Status::kOk);
  EXPECT_TRUE(std::all_of(image.Bytes().end() - 1000, image.Bytes().end(), [](uint8_t v) { return v == 0x5A; }));
  // Each status has its own text.
  std::vector<std::string> texts;
  for (int s = 0; s <= static_cast<int>(Status::kSinkFailed); ++s) texts.push_back(floppyimg::StatusText(Status(s)));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
}

TEST(FloppyImageDamage, FoldersAndLongNameChainsMadeByOthersAreReadAsFarAsTheyHold) {
  Image blank = Image::Blank(kvimg::SmallGeometry(), 1);
  kvimg::Layout l(blank.GetGeometry());
  std::vector<uint8_t> b = blank.Bytes();
  // SUB in cluster 2 holds INNER (cluster 3, which holds DEEP.TXT) and a
  // long-named file; LOOP is a folder whose chain comes back on itself;
  // SELF is a folder whose entry points at the root's own SUB again.
  uint32_t at = kvimg::AddFolder(b, l, 0, "SUB        ", 2);
  kvimg::PutEntry(b, at, "INNER      ", 0x10, 3, 0);
  const std::u16string longName = u"Un fichier au nom long.txt";
  const char* alias = "UNFICH~1TXT";
  uint8_t sum = floppyimg::AliasChecksum(reinterpret_cast<const uint8_t*>(alias));
  kvimg::PutLongEntry(b, at + 32, 0x42, sum, longName, 13);
  kvimg::PutLongEntry(b, at + 64, 0x01, sum, longName, 0);
  kvimg::PutEntry(b, at + 96, alias, 0x20, 5, 4);
  kvimg::SetFat(b, l, 5, 0xFFF);
  std::copy_n("abcd", 4, b.data() + l.Cluster(5));
  uint32_t deep = l.Cluster(3);
  std::fill(b.data() + deep, b.data() + deep + 512, 0);
  kvimg::PutEntry(b, deep, ".          ", 0x10, 3, 0);
  kvimg::PutEntry(b, deep + 32, "..         ", 0x10, 2, 0);
  kvimg::PutEntry(b, deep + 64, "DEEP    TXT", 0x20, 6, 2);
  kvimg::SetFat(b, l, 3, 0xFFF);
  kvimg::SetFat(b, l, 6, 0xFFF);
  std::copy_n("ok", 2, b.data() + l.Cluster(6));
  kvimg::PutEntry(b, l.RootSlot(1), "LOOP       ", 0x10, 7, 0);
  kvimg::SetFat(b, l, 7, 8);
  kvimg::SetFat(b, l, 8, 7);
  kvimg::PutEntry(b, l.RootSlot(2), "SELF       ", 0x10, 2, 0);
  // Long-name entries that do not form a chain: a wrong checksum, numbers
  // out of order, an orphan with no 8.3 entry after it, a number past 20.
  kvimg::PutLongEntry(b, l.RootSlot(3), 0x41, static_cast<uint8_t>(sum + 1), u"faux", 0);
  kvimg::PutEntry(b, l.RootSlot(4), "CHECKSUMTXT", 0x20, 0, 0);
  const char* order = "ORDER   TXT";
  uint8_t orderSum = floppyimg::AliasChecksum(reinterpret_cast<const uint8_t*>(order));
  kvimg::PutLongEntry(b, l.RootSlot(5), 0x42, orderSum, u"abcdefghijklmnopq", 13);
  kvimg::PutLongEntry(b, l.RootSlot(6), 0x03, orderSum, u"abcdefghijklmnopq", 0);
  kvimg::PutEntry(b, l.RootSlot(7), order, 0x20, 0, 0);
  kvimg::PutLongEntry(b, l.RootSlot(8), 0x41, 0, u"orphelin", 0);
  b[l.RootSlot(9)] = 0xE5;
  kvimg::PutEntry(b, l.RootSlot(10), "LABEL      ", 0x08, 0, 0);
  kvimg::PutLongEntry(b, l.RootSlot(11), 0x55, 0, u"x", 0);
  kvimg::PutEntry(b, l.RootSlot(12), "PAST20  TXT", 0x20, 0, 0);
  // In SUB, a long name with a character CP1252 lacks: listed with '_', found by that name.
  const char* han = "HAN     TXT";
  kvimg::PutLongEntry(b, at + 128, 0x41, floppyimg::AliasChecksum(reinterpret_cast<const uint8_t*>(han)), u"\x4E2D.txt",
                      0);
  kvimg::PutEntry(b, at + 160, han, 0x20, 9, 3);
  kvimg::SetFat(b, l, 9, 0xFFF);
  std::copy_n("han", 3, b.data() + l.Cluster(9));
  // A long name holding a path separator is not taken as the name.
  const char* sep = "SEP     TXT";
  kvimg::PutLongEntry(b, l.RootSlot(13), 0x41, floppyimg::AliasChecksum(reinterpret_cast<const uint8_t*>(sep)),
                      u"../../x", 0);
  kvimg::PutEntry(b, l.RootSlot(14), sep, 0x20, 0, 0);
  Image image;
  ASSERT_EQ(image.Load(b), Status::kOk);

  std::vector<std::string> names;
  for (const Entry& e : ListOf(image)) names.push_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"SUB", "LOOP", "SELF", "CHECKSUM.TXT", "ORDER.TXT", "PAST20.TXT", "SEP.TXT"}));
  std::vector<Entry> sub = ListOf(image, "sub");
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_EQ(sub[2].name, "_.txt");
  EXPECT_EQ(sub[2].longName, u"\x4E2D.txt");
  EXPECT_EQ(Read(image, "SUB/_.txt"), "han");
  EXPECT_EQ(Read(image, "SUB/HAN.TXT"), "han");
  EXPECT_TRUE(sub[0].isFolder);
  EXPECT_EQ(sub[1].name, "Un fichier au nom long.txt");
  EXPECT_EQ(sub[1].shortName, "UNFICH~1.TXT");
  EXPECT_EQ(Read(image, "SUB/un fichier au nom long.txt"), "abcd");
  EXPECT_EQ(Read(image, "sub\\UNFICH~1.TXT"), "abcd");
  EXPECT_EQ(Read(image, "SUB/INNER/DEEP.TXT"), "ok");
  ASSERT_EQ(ListOf(image, "SELF/INNER").size(), 1u);
  std::vector<Entry> entries;
  EXPECT_EQ(image.List("LOOP", &entries), Status::kFolderDamaged);
  EXPECT_EQ(image.List("SUB/UNFICH~1.TXT", &entries), Status::kNotFolder);
  EXPECT_EQ(image.List("NONE", &entries), Status::kNotFound);
  std::string bytes;
  EXPECT_EQ(image.ReadFile("SUB", &bytes), Status::kIsFolder);
  EXPECT_EQ(image.ReadFile("DEEP.TXT/X", &bytes), Status::kNotFound);
  EXPECT_EQ(image.ReadFile("CHECKSUM.TXT/X", &bytes), Status::kNotFolder);
  // Folders are not deleted nor written over; files are written only in the root.
  EXPECT_EQ(image.DeleteFile("SUB"), Status::kIsFolder);
  EXPECT_EQ(image.WriteFile("SUB", "x", kStamp), Status::kIsFolder);
  EXPECT_EQ(image.WriteFile("SUB/new.txt", "x", kStamp), Status::kBadName);
  // A read-only file stays.
  std::vector<uint8_t> ro = image.Bytes();
  ro[l.RootSlot(4) + 11] = 0x21;
  ASSERT_EQ(image.Load(ro), Status::kOk);
  EXPECT_EQ(image.DeleteFile("CHECKSUM.TXT"), Status::kReadOnly);
  EXPECT_EQ(image.WriteFile("checksum.txt", "x", kStamp), Status::kReadOnly);
  // An 8.3 name alone shown in small letters by the flags another system writes.
  std::vector<uint8_t> small = Image::Blank(kvimg::SmallGeometry(), 1).Bytes();
  kvimg::PutEntry(small, l.RootSlot(0), "README  TXT", 0x20, 0, 0);
  kvimg::PutEntry(small, l.RootSlot(1), "VIDE       ", 0x20, 0, 0);
  kvimg::PutEntry(small, l.RootSlot(2), "MIXED   TXT", 0x20, 0, 0);
  small[l.RootSlot(0) + 12] = 0x18;
  small[l.RootSlot(1) + 12] = 0x08;
  small[l.RootSlot(2) + 12] = 0x10;
  ASSERT_EQ(image.Load(small), Status::kOk);
  names.clear();
  for (const Entry& e : ListOf(image)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "vide", "MIXED.txt"}));
  EXPECT_EQ(Read(image, "README.TXT"), "");
  // The root's end mark: entries after it are not read, and a file written
  // there keeps the folder ended after it.
  std::vector<uint8_t> ended = Image::Blank(kvimg::SmallGeometry(), 1).Bytes();
  kvimg::PutEntry(ended, l.RootSlot(0), "FIRST   TXT", 0x20, 0, 0);
  kvimg::PutEntry(ended, l.RootSlot(2), "HIDDEN  TXT", 0x20, 0, 0);
  ASSERT_EQ(image.Load(ended), Status::kOk);
  ASSERT_EQ(ListOf(image).size(), 1u);
  ASSERT_EQ(image.WriteFile("SECOND.TXT", "2", kStamp), Status::kOk);
  names.clear();
  for (const Entry& e : ListOf(image)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST.TXT", "SECOND.TXT"}));
}

// Random writes, replacements and deletions against a model of the files:
// after each step the listing, the bytes, the free space and the FATs agree,
// and the image read back from its bytes says the same.
TEST(FloppyImageProperty, RandomSequencesMatchAModelOfTheFiles) {
  const std::vector<std::string> pool = {"lettre.txt.gz.1",
                                         "LETTRE.TXT.GZ.2",
                                         "plan.dwg.gz.3",
                                         "A.BIN",
                                         "R\xE9sum\xE9 final.doc",
                                         std::string(40, 'L'),
                                         "x",
                                         "NOTES.TXT",
                                         "notes.txt.bak",
                                         "un nom avec  espaces.gz.10"};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Format format = seed % 2 ? Format::k1440 : Format::k720;
    Image image = Image::Blank(format, seed);
    const uint32_t capacity = image.FreeBytes();
    std::map<std::u16string, std::pair<std::string, std::string>> model;  // folded name -> (name, bytes)
    auto key = [](const std::string& name) {
      std::u16string k = floppyimg::FromCp1252(name);
      for (char16_t& c : k)
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
      return k;
    };
    for (int step = 0; step < 150; ++step) {
      std::string name = pool[rng() % pool.size()];
      if (rng() % 3 == 0)
        for (char& c : name)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      int op = static_cast<int>(rng() % 10);
      if (op < 7) {
        size_t size = rng() % 4 == 0 ? rng() % (capacity / 2) : rng() % 20000;
        std::string bytes = sim::MakeBytes(size, static_cast<uint32_t>(rng()), false);
        uint32_t used = 0;
        for (const auto& m : model)
          if (m.first != key(name)) used += image.ClustersBytes(static_cast<uint32_t>(m.second.second.size()));
        bool fits = used + image.ClustersBytes(static_cast<uint32_t>(size)) <= capacity;
        Status s = image.WriteFile(name, bytes, kStamp);
        ASSERT_EQ(s, fits ? Status::kOk : Status::kDiskFull) << step << " " << name << " " << size;
        if (fits) model[key(name)] = {name, bytes};
      } else {
        Status s = image.DeleteFile(name);
        ASSERT_EQ(s, model.erase(key(name)) ? Status::kOk : Status::kNotFound) << step << " " << name;
      }
      ExpectFatsEqual(image);
      uint32_t used = 0;
      for (const auto& m : model) used += image.ClustersBytes(static_cast<uint32_t>(m.second.second.size()));
      ASSERT_EQ(image.FreeBytes(), capacity - used) << step;
      Image back;
      ASSERT_EQ(back.Load(image.Bytes()), Status::kOk);
      std::vector<Entry> entries = ListOf(back);
      ASSERT_EQ(entries.size(), model.size()) << step;
      for (const Entry& e : entries) {
        auto m = model.find(key(e.name));
        ASSERT_NE(m, model.end()) << e.name;
        EXPECT_EQ(e.name, m->second.first);
        ASSERT_EQ(e.size, m->second.second.size());
        if (step % 10 == 0 || e.name == name) {
          std::string bytes;
          ASSERT_EQ(back.ReadFile(e.name, &bytes), Status::kOk);
          ASSERT_EQ(bytes, m->second.second) << step << " " << e.name;
        }
      }
    }
  }
}

TEST(FloppyImageDrive, AFolderOfImagesServesAsTheDrive) {
  sim::TempFolder tmp;
  floppyimg::ImageDrive drive(tmp.Path(), "plan.dwg", Format::k1440);
  EXPECT_EQ(floppyimg::ImageFileName("plan.dwg", 2), "plan.dwg-2.img");
  EXPECT_EQ(drive.FreeSpace(), -1);
  EXPECT_EQ(drive.Insert(1, false), Status::kNotFound);
  EXPECT_EQ(drive.InDrive(), 0);
  // A blank floppy: its file is made at the first change, through a temporary name.
  ASSERT_EQ(drive.Insert(1, true), Status::kOk);
  EXPECT_EQ(drive.FreeSpace(), 1457664);
  EXPECT_FALSE(sim::FileExists(drive.ImagePath(1)));
  const std::string piece = sim::MakeBytes(1457664, 4, false);
  ASSERT_EQ(drive.Create("plan.dwg.gz.1", kStamp), Status::kOk);
  for (size_t at = 0; at < piece.size(); at += 32768)
    ASSERT_EQ(drive.Write(piece.data() + at, std::min<size_t>(32768, piece.size() - at)), Status::kOk);
  EXPECT_EQ(drive.Write("x", 1), Status::kDiskFull);  // past the floppy's room
  EXPECT_FALSE(sim::FileExists(drive.ImagePath(1)));
  ASSERT_EQ(drive.Close(), Status::kOk);
  EXPECT_EQ(sim::FileSize(drive.ImagePath(1)), 1474560);
  EXPECT_FALSE(sim::FileExists(drive.ImagePath(1) + ".tmp"));
  EXPECT_EQ(drive.FreeSpace(), 0);
  // Written over: the room is the old file's.
  ASSERT_EQ(drive.Create("PLAN.DWG.GZ.1", kStamp), Status::kOk);
  ASSERT_EQ(drive.Write("abc", 3), Status::kOk);
  drive.Abandon();  // dropped: the floppy keeps its piece
  EXPECT_EQ(drive.Write("d", 1), Status::kNotFound);
  drive.Eject();
  ASSERT_EQ(drive.Insert(1, false), Status::kOk);
  std::string back;
  ASSERT_EQ(drive.ReadFile("plan.dwg.gz.1",
                           [&](const uint8_t* p, size_t n) {
                             back.append(reinterpret_cast<const char*>(p), n);
                             return true;
                           }),
            Status::kOk);
  EXPECT_EQ(back, piece);
  // Read as through a handle: chunks across clusters, a seek, the end.
  floppyimg::ImageDrive::Reader reader;
  EXPECT_EQ(reader.Open(drive, "none"), Status::kNotFound);
  ASSERT_EQ(reader.Open(drive, "PLAN.DWG.GZ.1"), Status::kOk);
  EXPECT_EQ(reader.Length(), 1457664);
  std::string got(700, '\0');
  ASSERT_EQ(reader.Read(&got[0], 8), 8);
  ASSERT_EQ(reader.Read(&got[8], 692), 692);
  EXPECT_EQ(got, piece.substr(0, 700));
  ASSERT_EQ(reader.Seek(1457664 - 5), 1457664 - 5);
  char tail[16];
  ASSERT_EQ(reader.Read(tail, sizeof tail), 5);
  EXPECT_EQ(std::string(tail, 5), piece.substr(1457664 - 5));
  EXPECT_EQ(reader.Read(tail, sizeof tail), 0);
  EXPECT_EQ(reader.Seek(1457665), -1);
  ASSERT_EQ(reader.Seek(512), 512);
  ASSERT_EQ(reader.Read(tail, 3), 3);
  EXPECT_EQ(std::string(tail, 3), piece.substr(512, 3));
  // Floppy 2, then a change that cannot be saved (a folder took the image's name) is undone.
  ASSERT_EQ(drive.Insert(2, true), Status::kOk);
  ASSERT_EQ(drive.Create("plan.dwg.gz.2", kStamp), Status::kOk);
  ASSERT_EQ(drive.Write("deux", 4), Status::kOk);
  ASSERT_EQ(drive.Close(), Status::kOk);
  std::vector<Entry> entries;
  ASSERT_EQ(drive.List(&entries), Status::kOk);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "plan.dwg.gz.2");
  EXPECT_EQ(reader.Read(tail, 3), -1);  // another floppy went in since it was opened
  ASSERT_EQ(drive.Insert(3, true), Status::kOk);
  ASSERT_TRUE(sim::MakeDirs(drive.ImagePath(3)));
  ASSERT_EQ(drive.Create("plan.dwg.gz.3", kStamp), Status::kOk);
  ASSERT_EQ(drive.Write("trois", 5), Status::kOk);
  EXPECT_EQ(drive.Close(), Status::kCannotSave);
  EXPECT_EQ(drive.InDrive(), 0);  // its "file" is a folder: no floppy there
  EXPECT_EQ(drive.Insert(3, false), Status::kCannotOpen);
  // Deleting, saved at once.
  ASSERT_EQ(drive.Insert(2, false), Status::kOk);
  ASSERT_EQ(drive.Delete("plan.dwg.gz.2"), Status::kOk);
  EXPECT_EQ(drive.Delete("plan.dwg.gz.2"), Status::kNotFound);
  Image two;
  ASSERT_EQ(two.Open(drive.ImagePath(2).c_str()), Status::kOk);
  EXPECT_TRUE(ListOf(two).empty());
  // A file that is not an image leaves the drive empty.
  sim::WriteBytes(drive.ImagePath(4), "pas une image");
  EXPECT_EQ(drive.Insert(4, true), Status::kNotFat12);
  EXPECT_EQ(drive.FreeSpace(), -1);
}
