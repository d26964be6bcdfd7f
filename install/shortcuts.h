// Shortcuts of the Start menu and of the Startup folder, and the default folders.
#pragma once
#include <cstddef>
#include <string>

#include "install/description.h"

namespace install {

// One line of a shortcut section: name "=" target [spaces arguments].
struct ShortcutEntry {
  std::string name;       // before the first "=", spaces kept
  std::string target;     // after it, up to the first space
  std::string arguments;  // after that space and the ones following it
  bool hasArguments = false;
};

// False when the line is empty or holds no "=" (no entry; the line still counts).
bool SplitShortcutEntry(const char* line, ShortcutEntry& entry);

// The file-system path of a shell special folder (CSIDL number) into a buffer
// of at least 260 bytes. False when the shell does not resolve it.
bool GetSpecialFolderPath(char* buffer, size_t size, int csidl);
// The default folders; the buffer always holds a path afterwards.
void GetProgramFilesFolder(char* buffer, size_t size);
void GetProgramsMenuFolder(char* buffer, size_t size);
void GetStartupFolder(char* buffer, size_t size);
// The current user's "Send To" folder, else "C:\WINDOWS\SendTo".
void GetSendToFolder(char* buffer, size_t size);

// Name of the program's shortcut in the "Send To" menu: files sent to it are
// started with the program as its arguments, as files dropped on its icon.
constexpr const char kSendToShortcutName[] = "Kelvane (disquette A:)";
// Creates that shortcut to installFolder\product.exe in `sendToFolder`. A
// failure is reported like a shortcut of a list, and gives false.
bool CreateSendToShortcut(const char* sendToFolder, const char* installFolder, const char* product);
// Deletes it from `sendToFolder`, reporting like a shortcut of a list; one that
// is not there (an installation made without it) is passed over in silence.
void DeleteSendToShortcut(const char* sendToFolder);

// Saves one shortcut file; see platform/shelllink.h. `arguments` may be null.
bool CreateShortcut(const char* workingFolder, const char* targetPath, const char* shortcutPath, const char* arguments,
                    const char* description);

// Creates the shortcuts of the next section in `shortcutFolder`, targets taken
// under `installFolder`. Stops at the first failure (reported) and reads the
// rest of the section. True when every entry was created.
bool CreateShortcutList(const char* shortcutFolder, const char* installFolder, TInstallIni& stream);
// Deletes the shortcut files named by the next section from `shortcutFolder`,
// reporting each one.
void DeleteShortcutList(TInstallIni& stream, const char* shortcutFolder);

}  // namespace install
