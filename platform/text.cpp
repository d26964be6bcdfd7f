// Strings of the program to UTF-16 and back: UTF-8 runs read as UTF-8, the others in the 8-bit code page.
#include "platform/text.h"

#include "platform/text_internal.h"

namespace kv {

namespace {

// Length of the well-formed UTF-8 sequence of more than one byte at s[i] (no
// overlong form, no surrogate, at most U+10FFFF), or 0; `code` gets its value.
size_t Utf8Sequence(const std::string& s, size_t i, char32_t& code) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  size_t n;
  char32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  code = c;
  return n;
}

void AppendUtf16(std::wstring& out, char32_t c) {
  if (sizeof(wchar_t) >= 4 || c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-8 of UTF-16 (UTF-32 where wchar_t is 32-bit); a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& w) {
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = static_cast<char32_t>(w[i]);
    if (sizeof(wchar_t) < 4 && c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
        w[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(w[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// True when the bytes hold a UTF-8 sequence of more than one byte: read back, they would be taken for UTF-8.
bool HoldsUtf8Sequence(const std::string& s) {
  char32_t c;
  for (size_t i = 0; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80 && Utf8Sequence(s, i, c)) return true;
  return false;
}

}  // namespace

std::wstring WideFromText(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A run of bytes in the 8-bit code page: up to the next UTF-8 sequence.
    size_t start = i;
    char32_t c = 0;
    size_t n = 0;
    while (i < text.size()) {
      if (static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
        continue;
      }
      n = Utf8Sequence(text, i, c);
      if (n) break;
      ++i;
    }
    if (i > start) detail::AppendNarrow(out, text.data() + start, i - start);
    if (n) {
      AppendUtf16(out, c);
      i += n;
    }
  }
  return out;
}

std::string TextFromWide(const std::wstring& wide) {
  std::string narrow;
  if (detail::NarrowExact(wide, narrow) && !HoldsUtf8Sequence(narrow)) return narrow;
  return Utf8FromWide(wide);
}

std::string TextFromWide(const wchar_t* wide) { return TextFromWide(std::wstring(wide ? wide : L"")); }

std::string Utf8FromText(const std::string& text) { return Utf8FromWide(WideFromText(text)); }

}  // namespace kv
