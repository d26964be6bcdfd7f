// Storage of the two test hooks: scripted message-box answers and the free space of drive A:.
#include "platform/hooks_internal.h"

namespace kv {

namespace {
FreeSpaceHook& FreeHook() {
  static FreeSpaceHook hook;
  return hook;
}
MessageBoxHook& BoxHook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

void SetFreeSpaceHook(FreeSpaceHook hook) { FreeHook() = std::move(hook); }
void SetMessageBoxHook(MessageBoxHook hook) { BoxHook() = std::move(hook); }

namespace detail {
const FreeSpaceHook& CurrentFreeSpaceHook() { return FreeHook(); }
const MessageBoxHook& CurrentMessageBoxHook() { return BoxHook(); }
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags) {
  return MessageBoxCall{text ? text : "", caption ? caption : "", flags & 0xF0u, flags & 0x0Fu};
}
}  // namespace detail

}  // namespace kv
