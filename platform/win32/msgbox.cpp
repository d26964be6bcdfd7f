// Modal message boxes on Windows, owned by the program's active window.
#include <windows.h>

#include "platform/hooks_internal.h"
#include "platform/text.h"

namespace kv {

int ShowMessageBox(const char* text, const char* caption, unsigned flags) {
  if (detail::CurrentMessageBoxHook())
    return detail::CurrentMessageBoxHook()(detail::DescribeMessageBox(text, caption, flags));
  HWND owner = GetActiveWindow();
  // The text may name a file in UTF-8 beside the program's own words (platform/text.h).
  return MessageBoxW(owner, WideFromText(text ? text : "").c_str(), WideFromText(caption ? caption : "").c_str(),
                     flags | MB_APPLMODAL);
}

}  // namespace kv
