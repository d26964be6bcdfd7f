// The test hooks' storage, shared by both platform implementations.
#pragma once
#include <string>

#include "platform/diskfree.h"
#include "platform/file.h"
#include "platform/filefault.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"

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
// The drive root that SetDriveRoot set; empty while unset.
const std::string& DriveRootSet();
// The file fault hook's answer for a call on `fd` (kFileGoOn when no hook
// is set: the call goes on); for an answer of -1, errno is what the hook
// set, else EIO.
int FileFault(FileCallKind kind, int fd, unsigned count);
// The same for a call on a path (kCreate, kRemove).
int PathFault(FileCallKind kind, const char* path);
// Notes the path a file was opened with (while a fault hook is set) and
// forgets it at its close; returns `fd`.
int FileOpened(int fd, const char* path);
void FileClosed(int fd);
// The floppy's problems (platform/driveproblem.h): a call of the file layer
// or of the free space that failed records the system's error number through
// NoteFailure (0 or an error not tied to the floppy: no problem). DriveFault
// is the number that the fault hook sets for a path of drive A: ("a:..."), or
// for drive A: itself with a null path; 0 when the hook is unset or returns 0.
void NoteFailure(unsigned systemError);
unsigned DriveFault(const char* path);
// What the program decides of an open before the system is asked: drive A:'s
// provider (platform/drivea.h) opens its files, the floppy fault hook fails a
// path of drive A: (errno EACCES, the error noted) and the file fault hook
// may fail a creation. True with the descriptor, or -1, in `fd` when decided.
bool OpenDecided(const char* path, bool create, bool readWrite, int& fd);
// A drive's free space when the program knows it without the system: drive
// A:'s provider, the floppy fault hook's failure (-1, the error noted) or the
// free space hook's figure. False when the system must be asked.
bool DriveFreeSpaceKnown(char drive, int64_t& free);

// Splits message box flags into the icon and the button set.
MessageBoxCall DescribeMessageBox(const char* text, const char* caption, unsigned flags);

// ---- Registry and process start faults (the installer's tests).
// True when the registry fault hook makes this call fail.
bool RegistryFault(RegOp op, RegRoot root, const std::string& path, const char* value);
// True when the process start hook refuses to start `commandLine`.
bool StartFault(const char* commandLine);

}  // namespace kv::detail
