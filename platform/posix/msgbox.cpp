// Message boxes on the posix platform: only the test hook can answer; without it the box is cancelled.
#include <cstdio>

#include "platform/hooks_internal.h"

namespace kv {

int ShowMessageBox(const char* text, const char* caption, unsigned flags) {
  MessageBoxCall call = detail::DescribeMessageBox(text, caption, flags);
  if (detail::CurrentMessageBoxHook()) return detail::CurrentMessageBoxHook()(call);
  std::fprintf(stderr, "BOX %s | %s -> (no answer)\n", call.caption.c_str(), call.text.c_str());
  return (call.buttons == kMbOk) ? kIdOk : kIdCancel;
}

}  // namespace kv
