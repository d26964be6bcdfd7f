// Names on a FAT12 floppy image: CP1252 and UTF-16, long-name rules, 8.3 aliases and their checksum.
#include "floppyimg/names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace floppyimg {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined keep their own value, as the system maps them.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives capitals for ASCII and the letters CP1252 can show; any other character comes back
// unchanged, so it only matches itself. 0xF7 is left out because subtracting 32 would turn the
// division sign into the multiplication sign, 0xD7.
char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  switch (c) {
    case 0xFF:
      return 0x178;
    case 0x161:
      return 0x160;
    case 0x153:
      return 0x152;
    case 0x17E:
      return 0x17D;
    default:
      return c;
  }
}

// The characters an 8.3 name may hold besides capitals and digits.
bool IsShortSpecial(char16_t c) { return c < 0x80 && std::strchr("$%'-_@~`!(){}^#&", static_cast<char>(c)) && c; }
bool IsShortChar(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || IsShortSpecial(c); }

}  // namespace

std::u16string FromCp1252(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed, so without this cast bytes from 0x80 up could turn negative and
    // miss the table.
    auto b = static_cast<unsigned char>(ch);
    out.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

std::string ToCp1252(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Works on single UTF-16 units, so a character stored as a surrogate pair becomes two
    // underscores.
    const char16_t* at = std::find(kHigh, kHigh + 32, c);
    out.push_back(at == kHigh + 32 ? '_' : static_cast<char>(0x80 + (at - kHigh)));
  }
  return out;
}

// The c < 0x80 test comes before the narrowing to char: U+012A would otherwise be cut to 0x2A and
// refused as '*'.
bool IsValidLongName(const std::u16string& name) {
  if (name.empty() || name.size() > 255 || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c < 0x20 || (c < 0x80 && std::strchr("\\/:*?\"<>|", static_cast<char>(c)))) return false;
  return name.back() != u' ' && name.back() != u'.';
}

// Splits at the first period, so a second one lands in the extension and fails IsShortChar, as in
// "A.B.C". Lower case fails too, and "README." is refused for its empty extension.
bool IsPlainShortName(const std::u16string& name) {
  size_t dot = name.find(u'.');
  std::u16string base = name.substr(0, dot);
  std::u16string ext = dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::u16string::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsShortChar) && std::all_of(ext.begin(), ext.end(), IsShortChar);
}

// Expects a name that IsPlainShortName accepts, since characters are narrowed unchecked. "A.GZ"
// becomes "A", seven spaces, "GZ" and one space. Without a period, dot is npos, the largest
// size_t, and does not limit the first loop.
ShortName PackShortName(const std::u16string& name) {
  ShortName packed(11, ' ');
  size_t dot = name.find(u'.');
  for (size_t i = 0; i < name.size() && i < dot && i < 8; ++i) packed[i] = static_cast<char>(name[i]);
  if (dot != std::u16string::npos)
    for (size_t i = dot + 1, j = 8; i < name.size() && j < 11; ++i, ++j) packed[j] = static_cast<char>(name[i]);
  return packed;
}

// Folding case alone does not ask for a tail: "readme.txt" gives "README  TXT" if that is free.
// "lettre.tar.gz" has the base LETTRETAR, too long, and gives "LETTRE~1GZ ".
ShortName MakeAlias(const std::u16string& longName, const std::vector<ShortName>& taken) {
  // Capitals, the characters an 8.3 name cannot hold turned into '_',
  // spaces and leading periods dropped; the extension is what follows the
  // last period. Any such change, or a part cut short, asks for a tail.
  bool lossy = false;
  std::u16string name = longName;
  size_t lead = name.find_first_not_of(u'.');
  if (lead != 0) lossy = true;
  // A name made only of periods is emptied here and later gets the base "_". Dropping the lead
  // before looking for the last period keeps ".profile" a base and not an extension.
  name.erase(0, lead == std::u16string::npos ? name.size() : lead);
  size_t lastDot = name.rfind(u'.');
  std::string base, ext;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = Fold(name[i]);
    std::string& part = lastDot != std::u16string::npos && i > lastDot ? ext : base;
    if (i == lastDot) continue;
    if (c == u' ' || c == u'.') {
      lossy = true;
      continue;
    }
    if (!IsShortChar(c)) {
      c = u'_';
      lossy = true;
    }
    part.push_back(static_cast<char>(c));
  }
  if (base.empty()) {
    base = "_";
    lossy = true;
  }
  if (base.size() > 8 || ext.size() > 3) lossy = true;
  // pack copies ext whole into the last three bytes, so it must be cut before pack is called.
  if (ext.size() > 3) ext.resize(3);
  auto pack = [&](const std::string& b) {
    ShortName packed(11, ' ');
    std::copy(b.begin(), b.end(), packed.begin());
    std::copy(ext.begin(), ext.end(), packed.begin() + 8);
    return packed;
  };
  std::vector<ShortName> sorted = taken;
  std::sort(sorted.begin(), sorted.end());
  auto isTaken = [&](const ShortName& packed) { return std::binary_search(sorted.begin(), sorted.end(), packed); };
  if (!lossy) {
    ShortName plain = pack(base);
    if (!isTaken(plain)) return plain;
  }
  for (int n = 1; n <= 999999; ++n) {
    char tail[10];
    int len = std::snprintf(tail, sizeof tail, "~%d", n);
    // The base gives way as the number grows: "~1" leaves six characters, "~10" five, "~999999"
    // one.
    std::string b = base.substr(0, 8 - static_cast<size_t>(len)) + tail;
    ShortName packed = pack(b);
    if (!isTaken(packed)) return packed;
  }
  // An empty name tells the caller that every numbered alias is taken.
  return ShortName();
}

std::string ShortNameText(const ShortName& packed) {
  std::string base = packed.substr(0, 8), ext = packed.substr(8, 3);
  // In a directory entry a first byte of 0xE5 marks a deleted file, so a name that really starts
  // with it is stored with 0x05.
  if (!base.empty() && static_cast<unsigned char>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
  // For an all-blank part the search gives npos, and adding 1 wraps to 0, which erases the whole
  // part.
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

// Rotates the sum right by one bit, then adds the next byte, dropping any carry past eight bits.
// After 'A' (0x41), 'B' gives 0xA0 + 0x42 = 0xE2. The padding spaces count too, so it needs the
// packed form.
uint8_t AliasChecksum(const uint8_t packed[11]) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + packed[i]);
  return sum;
}

// Fold maps one unit to one unit, so names of different lengths can never match.
bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

}  // namespace floppyimg
