// The widgets' text at the window's edge: the program's strings to the UTF-16 of the Unicode windows and back.
#pragma once
#include <windows.h>

#include <string>

#include "platform/text.h"

namespace vcl {

// A class or module name of the program, plain ASCII, as the W calls take it.
inline std::wstring AsciiWide(const char* s) {
  std::wstring w;
  if (s)
    for (; *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return w;
}

// The window's whole text in UTF-16.
inline std::wstring WindowWide(HWND h) {
  int n = GetWindowTextLengthW(h);
  if (n <= 0) return std::wstring();
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(h, &s[0], n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

// The window's text as a string of the program (see platform/text.h).
inline std::string WindowText(HWND h) { return kv::TextFromWide(WindowWide(h)); }

inline void SetWindowText(HWND h, const std::string& text) { SetWindowTextW(h, kv::WideFromText(text).c_str()); }

}  // namespace vcl
