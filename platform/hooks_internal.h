// The test hooks' storage, shared by both platform implementations.
#pragma once
#include <string>

#include "platform/diskfree.h"
#include "platform/file.h"
#include "platform/msgbox.h"

namespace kv::detail {

const FreeSpaceHook& CurrentFreeSpaceHook();
const MessageBoxHook& CurrentMessageBoxHook();
// The path as the file layer opens it: while the drive-A hook is set, a path
// that begins with "a:" or "A:" becomes the hook's folder, `separator` and
// the rest of the path (its leading separators dropped); any other path, or
// every path while the hook is unset, is returned unchanged.
std::string MapDriveA(const char* path, char separator);
// True while the drive-A hook is set.
bool DriveAMapped();
// The floppy's problems (platform/driveproblem.h): a call of the file layer
// or of the free space that failed records the system's error number through
// NoteFailure (0 or an error not tied to the floppy: no problem). DriveFault
// is the number that the fault hook sets for a path of drive A: ("a:..."), or
// for drive A: itself with a null path; 0 when the hook is unset or returns 0.
void NoteFailure(unsigned systemError);
unsigned DriveFault(const char* path);

// Splits message box flags into the icon and the button set.
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags);

}  // namespace kv::detail
