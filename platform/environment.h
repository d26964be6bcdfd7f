// Environment variables, the temporary folder, the current folder and the program's own path.
#pragma once
#include <string>

namespace kv {

// True and the value when the variable is set.
bool GetEnvironment(const char* name, std::string& value);
// Current folder of the process.
std::string CurrentDirectory();
bool ChangeDirectory(const char* path);
// Full path of the running executable.
std::string ModulePath();

}  // namespace kv
