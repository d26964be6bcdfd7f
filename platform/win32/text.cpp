// The system's 8-bit code page (CP_ACP) for the program's strings on Windows.
#include <windows.h>

#include "platform/text_internal.h"

namespace kv::detail {

void AppendNarrow(std::wstring& out, const char* bytes, size_t n) {
  if (n == 0) return;
  int count = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), nullptr, 0);
  if (count <= 0) return;
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(count));
  MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), &out[at], count);
}

bool NarrowExact(const std::wstring& wide, std::string& narrow) {
  narrow.clear();
  if (wide.empty()) return true;
  BOOL defaulted = FALSE;
  int count = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                  nullptr, &defaulted);
  if (count <= 0 || defaulted) return false;
  narrow.resize(static_cast<size_t>(count));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &narrow[0], count,
                      nullptr, &defaulted);
  if (defaulted) return false;
  // Some code pages map two characters to one byte sequence: only an exact way back counts.
  std::wstring back;
  AppendNarrow(back, narrow.data(), narrow.size());
  return back == wide;
}

}  // namespace kv::detail
