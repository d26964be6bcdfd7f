// The test hooks' storage, shared by both platform implementations.
#pragma once
#include <string>

#include "platform/diskfree.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"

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
// The drive root that SetDriveRoot set; empty while unset.
const std::string& DriveRootSet();
// Splits message box flags into the icon and the button set.
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags);

// ---- Registry, file write and process start faults (the installer's tests).
// True when the registry fault hook makes this call fail.
bool RegistryFault(RegOp op, RegRoot root, const std::string& path, const char* value);
// True when the file fault hook makes the creation (kCreate) or the removal
// (kRemove) of `path` fail.
bool FilePathFault(FileOp op, const char* path);
// Called by every successful creation of a file for writing: while the file
// fault hook is set, the descriptor's path is kept for its writes and close.
void FileCreated(int fd, const char* path);
// True when the hook makes this write or close of `fd` fail; a close also
// forgets the descriptor's path.
bool FileDescriptorFault(FileOp op, int fd);
// True when the process start hook refuses to start `commandLine`.
bool StartFault(const char* commandLine);

}  // namespace kv::detail
