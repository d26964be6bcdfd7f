// The test hooks' storage, shared by both platform implementations.
#pragma once
#include "platform/diskfree.h"
#include "platform/msgbox.h"

namespace kv::detail {

const FreeSpaceHook& CurrentFreeSpaceHook();
const MessageBoxHook& CurrentMessageBoxHook();
// Splits message box flags into the icon and the button set.
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags);

}  // namespace kv::detail
