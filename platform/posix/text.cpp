// Windows-1252, the program's 8-bit code page, for its strings on posix (where names are bytes as they are).
#include "platform/text_internal.h"

namespace kv::detail {

namespace {
// Windows-1252's characters for 0x80..0x9F; 0 where the code page has none (the byte stands for itself).
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

wchar_t CharOfByte(unsigned char b) {
  if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) return static_cast<wchar_t>(kHigh[b - 0x80]);
  return static_cast<wchar_t>(b);
}
}  // namespace

void AppendNarrow(std::wstring& out, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) out += CharOfByte(static_cast<unsigned char>(bytes[i]));
}

bool NarrowExact(const std::wstring& wide, std::string& narrow) {
  narrow.clear();
  for (wchar_t w : wide) {
    int found = -1;
    if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
      found = static_cast<int>(w);
    } else {
      for (int b = 0x80; b < 0xA0; ++b)
        if (CharOfByte(static_cast<unsigned char>(b)) == w) found = b;
    }
    if (found < 0) return false;
    narrow += static_cast<char>(found);
  }
  return true;
}

}  // namespace kv::detail
