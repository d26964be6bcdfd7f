// Maps program paths ("a:\x", "c:\dir\f") onto this system's folders.
#pragma once
#include <string>

namespace kv {

// Drive A: is the folder of the drive-A hook (platform/file.h); any other
// drive letter, and drive A: while the hook is unset, is dropped and the rest
// taken from the root. Backslashes become slashes. A path without a drive is
// taken as it is (after the slash conversion).
std::string MapPath(const char* path);
// True when the drive named is drive A: and the drive-A hook is set.
bool DriveMapped(char drive);

}  // namespace kv
