// Modal message boxes on Windows, owned by the program's active window.
#include <windows.h>

#include "platform/hooks_internal.h"

namespace kv {

int ShowMessageBox(const char* text, const char* caption, unsigned flags) {
  if (detail::CurrentMessageBoxHook())
    return detail::CurrentMessageBoxHook()(detail::DescribeMessageBox(text, caption, flags));
  HWND owner = GetActiveWindow();
  return MessageBoxA(owner, text, caption, flags | MB_APPLMODAL);
}

}  // namespace kv
