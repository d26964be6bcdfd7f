// Maps program paths ("a:\x", "c:\dir\f") onto this system's folders.
#pragma once
#include <string>

namespace kv {

// Drive A: is the folder of the drive-A hook (platform/file.h); any other
// drive letter, and drive A: while the hook is unset, is taken inside the
// drive root (DriveRoot): the letter is dropped and the rest joined to that
// folder. Backslashes become slashes. A path without a drive is taken as it
// is (after the slash conversion).
std::string MapPath(const char* path);
// True when the drive named is drive A: and the drive-A hook is set.
bool DriveMapped(char drive);
// The folder that stands for the drives: the one SetDriveRoot set, else the
// user's own folder "kelvane-USER" in the system's temporary folder ($TMPDIR
// when it names a folder, else /tmp), made private (0700) on first use. When
// that name is taken by something that is not the user's own folder, a fresh
// private folder "kelvane-USER-XXXXXX" beside it stands in for this process.
// Empty only when no folder at all can be made there.
std::string DriveRoot();

}  // namespace kv
