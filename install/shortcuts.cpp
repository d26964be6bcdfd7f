// Shortcut lists and default folders of the installer.
#include "install/shortcuts.h"

#include <cstdio>
#include <cstring>

#include "install/paths.h"
#include "install/reports.h"
#include "platform/file.h"
#include "platform/shelllink.h"
#include "platform/specialfolder.h"
#include "texts/install.h"

using namespace console;

namespace install {

// Turns the shortcut sections of the installation description into .lnk files and deletes them
// again at uninstallation, and looks up the default folders of the shell. Creation and deletion
// read a section the same way: a count, then that many lines, each split into name, target and
// arguments. The stream is shared and moves only forward, so sections must be taken in the order
// they are stored. Paths are composed in fixed buffers, and a creation or deletion that fails is
// reported in red in both languages.
bool SplitShortcutEntry(const char* line, ShortcutEntry& entry) {
  // Clears what an earlier line left, so a refused line gives an empty entry.
  entry = ShortcutEntry();
  const char* equal = std::strchr(line, '=');
  if (!*line || !equal) return false;
  entry.name.assign(line, static_cast<size_t>(equal - line));
  const char* target = equal + 1;
  // The first space ends the target, so a target cannot contain one: "Tool=app.exe  -x y" gives
  // name "Tool", target "app.exe" and arguments "-x y".
  const char* space = std::strchr(target, ' ');
  if (!space) {
    entry.target = target;
    return true;
  }
  entry.target.assign(target, static_cast<size_t>(space - target));
  const char* args = space;
  while (*args == ' ') ++args;
  // Trailing spaces alone do not count as arguments: hasArguments stays false.
  if (*args) {
    entry.arguments = args;
    entry.hasArguments = true;
  }
  return true;
}

bool GetSpecialFolderPath(char* buffer, size_t size, int csidl) { return kv::SpecialFolderPath(buffer, size, csidl); }

namespace {

// Tries the CSIDL numbers in order and keeps the first that resolves; the fallback is cut to the
// buffer size if it is longer.
void DefaultFolder(char* buffer, size_t size, const int* numbers, int count, const char* fallback) {
  for (int i = 0; i < count; ++i)
    if (GetSpecialFolderPath(buffer, size, numbers[i])) return;
  std::snprintf(buffer, size, "%s", fallback);
}

}  // namespace

void GetProgramFilesFolder(char* buffer, size_t size) {
  static const int numbers[] = {kv::kCsidlProgramFiles};
  DefaultFolder(buffer, size, numbers, 1, "C:\\Program Files");
}

void GetProgramsMenuFolder(char* buffer, size_t size) {
  // The menu shared by all users comes first, the current user's second. In the fallback, \351 is
  // the octal code of "é" in Windows-1252.
  static const int numbers[] = {kv::kCsidlCommonPrograms, kv::kCsidlPrograms};
  DefaultFolder(buffer, size, numbers, 2, "C:\\WINDOWS\\Menu D\351marrer\\Programmes");
}

void GetStartupFolder(char* buffer, size_t size) {
  static const int numbers[] = {kv::kCsidlCommonStartup, kv::kCsidlStartup};
  DefaultFolder(buffer, size, numbers, 2, "C:\\WINDOWS\\Menu D\351marrer\\Programmes\\D\351marrage");
}

void GetSendToFolder(char* buffer, size_t size) {
  static const int numbers[] = {kv::kCsidlSendTo};
  DefaultFolder(buffer, size, numbers, 1, "C:\\WINDOWS\\SendTo");
}

bool CreateShortcut(const char* workingFolder, const char* targetPath, const char* shortcutPath, const char* arguments,
                    const char* description) {
  return kv::SaveShellLink(workingFolder, targetPath, shortcutPath, arguments, description);
}

bool CreateShortcutList(const char* shortcutFolder, const char* installFolder, TInstallIni& stream) {
  int32_t count = stream.ReadCount();
  bool result = true;
  char line[kIniLineSize];
  // Declared outside the loop because the closing loop goes on from the same position.
  int32_t i = 0;
  for (; i < count && result && !stream.AtEnd(); ++i) {
    // A line passed over here, or one without "=", still uses up one of the count and does not
    // make the result false.
    if (!ReadSectionLine(stream, line)) continue;
    ShortcutEntry entry;
    if (!SplitShortcutEntry(line, entry)) continue;
    InstallPath target, shortcut;
    bool composed = ComposePath(target, installFolder, "\\", entry.target.c_str()) &&
                    ComposePath(shortcut, shortcutFolder, "\\", entry.name.c_str(), ".lnk");
    // A name that would place the file outside the shortcut folder is refused.
    bool made = composed && IsNameInsideFolder(entry.name.c_str()) &&
                CreateShortcut(installFolder, target, shortcut, entry.hasArguments ? entry.arguments.c_str() : nullptr,
                               "Varnix");
    if (!made) {
      // The name is joined afresh because `shortcut` may be unfilled: if the target path fails, &&
      // skips the second composition.
      std::string named = JoinText(shortcutFolder, "\\", entry.name.c_str(), ".lnk");
      ReportColor(kColorRed, texts::kInstallCannotCreateShortcutFr, texts::kInstallCannotCreateShortcutEn,
                  named.c_str());
      result = false;
    }
  }
  // Leave the stream at the next section's count.
  for (; i < count && !stream.AtEnd(); ++i) ReadSectionLine(stream, line);
  return result;
}

// Unlike creation, a failure does not stop the loop, so the section is read through without a
// second loop. With a refused folder, every entry is still read and reported in red.
void DeleteShortcutList(TInstallIni& stream, const char* shortcutFolder) {
  int32_t count = stream.ReadCount();
  char line[kIniLineSize];
  // Without a real folder (absolute, with its drive) the names would be taken
  // from a drive root or the current folder: nothing is deleted then.
  std::string absolute;
  bool folderOk = IsRemovableFolder(shortcutFolder) && kv::AbsolutePath(shortcutFolder, absolute);
  for (int32_t i = 0; i < count && !stream.AtEnd(); ++i) {
    if (!ReadSectionLine(stream, line)) continue;
    ShortcutEntry entry;
    if (!SplitShortcutEntry(line, entry)) continue;
    InstallPath shortcut;
    // The removal stands last in the && chain, so no file is touched until the folder, the name
    // and the composed path have all passed.
    bool deleted = folderOk && IsNameInsideFolder(entry.name.c_str()) &&
                   ComposePath(shortcut, shortcutFolder, "\\", entry.name.c_str(), ".lnk") && kv::RemoveFile(shortcut);
    if (deleted) {
      ReportPlain("- %s\n", "- %s\n", shortcut);
    } else {
      std::string named = JoinText(shortcutFolder, "\\", entry.name.c_str(), ".lnk");
      ReportColor(kColorRed, texts::kUninstallCannotDeleteFr, texts::kUninstallCannotDeleteEn, named.c_str());
    }
  }
}

bool CreateSendToShortcut(const char* folder, const char* installFolder, const char* product) {
  InstallPath target, shortcut;
  // The link starts installFolder\product.exe without arguments of its own, hence the null.
  bool made = ComposePath(target, installFolder, "\\", product, ".exe") &&
              ComposePath(shortcut, folder, "\\", kSendToShortcutName, ".lnk") &&
              CreateShortcut(installFolder, target, shortcut, nullptr, "Varnix");
  if (!made) {
    std::string named = JoinText(folder, "\\", kSendToShortcutName, ".lnk");
    ReportColor(kColorRed, texts::kInstallCannotCreateShortcutFr, texts::kInstallCannotCreateShortcutEn, named.c_str());
  }
  return made;
}

void DeleteSendToShortcut(const char* folder) {
  InstallPath shortcut;
  // The path must be composed before PathExists reads it; if either step gives false, the function
  // returns without a report.
  if (!ComposePath(shortcut, folder, "\\", kSendToShortcutName, ".lnk") || !kv::PathExists(shortcut)) return;
  if (kv::RemoveFile(shortcut))
    ReportPlain("- %s\n", "- %s\n", shortcut);
  else
    ReportColor(kColorRed, texts::kUninstallCannotDeleteFr, texts::kUninstallCannotDeleteEn, shortcut);
}

}  // namespace install
