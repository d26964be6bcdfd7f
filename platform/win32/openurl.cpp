// Opens a document or web address through the shell's "open" verb.
#include "platform/openurl.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/text.h"

namespace kv {

bool ShellOpen(void* ownerWindow, const char* target) {
  if (!target || !*target) return false;
  HINSTANCE result = ShellExecuteW(static_cast<HWND>(ownerWindow), L"open", WideFromText(target).c_str(), nullptr,
                                   nullptr, SW_SHOWDEFAULT);
  // The shell answers a value above 32 when it started something.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace kv
