// Environment variables, the temporary folder, the current folder and the program's own path.
#pragma once
#include <string>

namespace kv {

// True and the value when the variable is set.
bool GetEnvironment(const char* name, std::string& value);
// The temporary folder: the value of "TEMP", else of "TMP", else "c:" (the
// root of drive C:, to which "\" and a file name are joined). A variable set
// to an empty text counts as not set: an empty folder would name the root of
// the current drive.
std::string TemporaryFolder();
// Current folder of the process.
std::string CurrentDirectory();
// Makes `path` the current folder, its drive included. A bare drive ("c:")
// means that drive's root, never the folder last used on that drive.
bool ChangeDirectory(const char* path);
// Full path of the running executable.
std::string ModulePath();

}  // namespace kv
