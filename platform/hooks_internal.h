// The test hooks' storage, shared by both platform implementations.
#pragma once
#include <string>

#include "platform/diskfree.h"
#include "platform/file.h"
#include "platform/msgbox.h"

namespace kv::detail {

const FreeSpaceHook& CurrentFreeSpaceHook();
const MessageBoxHook& CurrentMessageBoxHook();
// True when the write hook answered the call (its answer in `result`).
bool WriteHooked(int fd, unsigned count, int& result);
// The path as the file layer opens it: while the drive-A hook is set, a path
// that begins with "a:" or "A:" becomes the hook's folder, `separator` and
// the rest of the path (its leading separators dropped); any other path, or
// every path while the hook is unset, is returned unchanged.
std::string MapDriveA(const char* path, char separator);
// True while the drive-A hook is set.
bool DriveAMapped();
// Splits message box flags into the icon and the button set.
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags);

}  // namespace kv::detail
