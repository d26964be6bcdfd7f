// The sections of install.ini made from UTF-8 text lists: conversion to
// Windows-1252 and the checks that keep every line readable by the installer.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "install/description.h"
#include "install/paths.h"
#include "texts/mkinstallini.h"

namespace mkinstallini {

using namespace install;

// The installer reads a line of at most kIniLineSize - 1 bytes per turn, its
// line feed included.
inline constexpr size_t kMaxLineBytes = kIniLineSize - 2;

// Unicode code points of CP1252 bytes 0x80 to 0x9F (0 where the byte is unused).
inline const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

inline bool ToCp1252(uint32_t cp, char& out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out = static_cast<char>(cp);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] && kHigh[i] == cp) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}

// Decodes one UTF-8 sequence at s[i]; false when it is malformed.
inline bool NextCodePoint(const std::string& s, size_t& i, uint32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t extra;
  if (c < 0x80) {
    cp = c;
    extra = 0;
  } else if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F;
    extra = 1;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F;
    extra = 2;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07;
    extra = 3;
  } else {
    return false;
  }
  if (i + extra >= s.size()) return false;
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (d & 0x3F);
  }
  static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

// Converts the UTF-8 text of one list into the lines of section `section`
// (1 to 5). On a line the installer could not read as it is, false with the
// line number (from 1) and the reason.
inline bool ConvertSection(std::string text, int section, std::vector<std::string>& lines, size_t& badLine,
                           std::string& why) {
  lines.clear();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<std::string> raw;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a text file from Windows
    raw.push_back(line);
    start = end + 1;
  }
  for (size_t n = 0; n < raw.size(); ++n) {
    badLine = n + 1;
    const std::string& utf8 = raw[n];
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
      uint32_t cp;
      if (!NextCodePoint(utf8, i, cp)) return why = texts::kMkinstalliniNotUtf8, false;
      if (cp == 0 || cp == '\r') return why = texts::kMkinstalliniNulOrReturn, false;
      char c;
      if (!ToCp1252(cp, c)) return why = texts::kMkinstalliniNotInCp1252, false;
      out += c;
    }
    if (out.size() > kMaxLineBytes) {
      char reason[160];
      std::snprintf(reason, sizeof reason, texts::kMkinstalliniLineTooLong, std::to_string(out.size()).c_str(),
                    std::to_string(kMaxLineBytes).c_str());
      why = reason;
      return false;
    }
    if (section == 3 && !out.empty() && !IsNameInsideFolder(out.c_str()))
      return why = texts::kMkinstalliniFileLeavesFolder, false;
    if (section >= 4 && !out.empty()) {
      size_t equal = out.find('=');
      if (equal == std::string::npos) return why = texts::kMkinstalliniShortcutWithoutEqual, false;
      if (!IsNameInsideFolder(out.substr(0, equal).c_str()))
        return why = texts::kMkinstalliniShortcutLeavesFolder, false;
    }
    lines.push_back(out);
  }
  return true;
}

// One section's bytes: the count, then each line and its line feed.
inline std::string EncodeSection(const std::vector<std::string>& lines) {
  std::string bytes;
  uint32_t count = static_cast<uint32_t>(lines.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
  for (const std::string& l : lines) bytes += l + '\n';
  return bytes;
}

}  // namespace mkinstallini
