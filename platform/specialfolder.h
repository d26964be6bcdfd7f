// The shell's special folders (program files, Start menu, Startup and the system's own) by their CSIDL number.
#pragma once
#include <cstddef>

namespace kv {

// CSIDL numbers the program asks for.
enum SpecialFolder : int {
  kCsidlPrograms = 2,
  kCsidlPersonal = 5,
  kCsidlFavorites = 6,
  kCsidlStartup = 7,
  kCsidlSendTo = 9,
  kCsidlStartMenu = 11,
  kCsidlMyMusic = 13,
  kCsidlMyVideo = 14,
  kCsidlDesktopDirectory = 16,
  kCsidlFonts = 20,
  kCsidlTemplates = 21,
  kCsidlCommonStartMenu = 22,
  kCsidlCommonPrograms = 23,
  kCsidlCommonStartup = 24,
  kCsidlCommonDesktopDirectory = 25,
  kCsidlAppData = 26,
  kCsidlLocalAppData = 28,
  kCsidlCommonAppData = 35,
  kCsidlWindows = 36,
  kCsidlSystem = 37,
  kCsidlProgramFiles = 38,
  kCsidlMyPictures = 39,
  kCsidlProfile = 40,
  kCsidlSystemX86 = 41,
  kCsidlProgramFilesX86 = 42,
  kCsidlProgramFilesCommon = 43,
  kCsidlProgramFilesCommonX86 = 44,
  kCsidlCommonDocuments = 46,
};

// Fills `buffer` (at least 260 bytes) with the file-system path of the
// special folder, without a trailing separator. False when the shell knows no
// such folder or it exists only in the shell's namespace; always false on
// posix. The buffer is left empty on failure.
bool SpecialFolderPath(char* buffer, size_t size, int csidl);

}  // namespace kv
