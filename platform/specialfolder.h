// The shell's special folders (program files, Start menu, Startup) by their CSIDL number.
#pragma once
#include <cstddef>

namespace kv {

// CSIDL numbers the program asks for.
enum SpecialFolder : int {
  kCsidlPrograms = 2,
  kCsidlStartup = 7,
  kCsidlCommonPrograms = 23,
  kCsidlCommonStartup = 24,
  kCsidlProgramFiles = 38,
};

// Fills `buffer` (at least 260 bytes) with the file-system path of the
// special folder, without a trailing separator. False when the shell knows no
// such folder or it exists only in the shell's namespace; always false on
// posix. The buffer is left empty on failure.
bool SpecialFolderPath(char* buffer, size_t size, int csidl);

}  // namespace kv
