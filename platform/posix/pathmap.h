// Maps program paths ("a:\x", "c:\dir\f") onto this system's folders.
#pragma once
#include <string>

namespace kv {

// Drive X: is the folder named by the environment variable KELVANE_DRIVE_X
// (KELVANE_DRIVE_A for the floppy); an unmapped drive letter is dropped and
// the rest taken from the root. Backslashes become slashes. A path without a
// drive is taken as it is (after the slash conversion).
std::string MapPath(const char* path);
// True when the drive named by the path has a folder mapped, or the path has
// no drive.
bool DriveMapped(char drive);

}  // namespace kv
