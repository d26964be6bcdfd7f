// Path composition and guards of the installer.
#include "install/paths.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/specialfolder.h"

namespace install {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> Parts(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text; *p; ++p) {
    if (IsSeparator(*p)) {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  parts.push_back(part);
  return parts;
}

// "." and ".." and what the system trims to them ("...", ". .").
bool IsDotPart(const std::string& part) {
  if (part.empty()) return false;
  bool dot = false;
  for (char c : part) {
    if (c == '.')
      dot = true;
    else if (c != ' ')
      return false;
  }
  return dot;
}

bool HasDotPart(const std::vector<std::string>& parts) {
  for (const std::string& p : parts)
    if (IsDotPart(p)) return true;
  return false;
}

bool HasDrive(const char* text) {
  unsigned char c = static_cast<unsigned char>(text[0]);
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && text[1] == ':';
}

size_t NamedParts(const std::vector<std::string>& parts, size_t from) {
  size_t n = 0;
  for (size_t i = from; i < parts.size(); ++i)
    if (!parts[i].empty()) ++n;
  return n;
}

// The parts of a path as the system compares them: lower case, named parts
// only, each without the dots and spaces that end it.
std::vector<std::string> ComparableParts(const char* text) {
  std::vector<std::string> parts;
  for (std::string part : Parts(text)) {
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    if (part.empty()) continue;
    for (char& c : part)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    parts.push_back(part);
  }
  return parts;
}

// True when `above` is `below` or one of the folders that hold it.
bool IsSameOrAbove(const std::vector<std::string>& above, const std::vector<std::string>& below) {
  if (above.size() > below.size()) return false;
  for (size_t i = 0; i < above.size(); ++i)
    if (above[i] != below[i]) return false;
  return true;
}

}  // namespace

bool ComposePath(InstallPath& out, const char* a, const char* b, const char* c, const char* d) {
  int n = std::snprintf(out, sizeof out, "%s%s%s%s", a, b, c, d);
  if (n < 0 || static_cast<size_t>(n) >= sizeof out) {
    out[0] = '\0';
    return false;
  }
  return true;
}

std::string JoinText(const char* a, const char* b, const char* c, const char* d) { return std::string(a) + b + c + d; }

bool IsNameInsideFolder(const char* name) {
  if (!name || !*name) return false;
  if (HasDrive(name) || IsSeparator(name[0]) || std::strchr(name, ':')) return false;
  return !HasDotPart(Parts(name));
}

bool IsRemovableFolder(const char* folder) {
  if (!folder || !*folder) return false;
  // No wildcard, device prefix (\\?\) or stream name: only a plain folder name.
  if (std::strpbrk(folder, "*?\"<>|") || std::strchr(folder + (HasDrive(folder) ? 2 : 0), ':')) return false;
  if (HasDotPart(Parts(folder))) return false;
  if (HasDrive(folder)) {
    // "C:" alone or "C:\": the root; "C:dir" is relative to the drive's current folder.
    if (!IsSeparator(folder[2])) return false;
    return NamedParts(Parts(folder + 3), 0) >= 1;
  }
  if (IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    // \\server\share\folder: the share itself is a root.
    std::vector<std::string> parts = Parts(folder + 2);
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return false;
    return NamedParts(parts, 2) >= 1;
  }
  if (IsSeparator(folder[0])) return NamedParts(Parts(folder + 1), 0) >= 1;
  return false;  // relative: it would be taken from the current folder
}

std::vector<std::string> SystemFolders() {
  static const int kFolders[] = {
      kv::kCsidlWindows,
      kv::kCsidlSystem,
      kv::kCsidlSystemX86,
      kv::kCsidlProgramFiles,
      kv::kCsidlProgramFilesX86,
      kv::kCsidlProgramFilesCommon,
      kv::kCsidlProgramFilesCommonX86,
      kv::kCsidlProfile,
      kv::kCsidlDesktopDirectory,
      kv::kCsidlCommonDesktopDirectory,
      kv::kCsidlPersonal,
      kv::kCsidlCommonDocuments,
      kv::kCsidlStartMenu,
      kv::kCsidlCommonStartMenu,
      kv::kCsidlPrograms,
      kv::kCsidlCommonPrograms,
      kv::kCsidlStartup,
      kv::kCsidlCommonStartup,
      kv::kCsidlAppData,
      kv::kCsidlLocalAppData,
      kv::kCsidlCommonAppData,
      kv::kCsidlFonts,
      kv::kCsidlFavorites,
      kv::kCsidlSendTo,
      kv::kCsidlTemplates,
      kv::kCsidlMyMusic,
      kv::kCsidlMyPictures,
      kv::kCsidlMyVideo,
  };
  static const char* const kVariables[] = {
      "SystemRoot",  "windir",          "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "CommonProgramFiles",
      "USERPROFILE", "ALLUSERSPROFILE", "PUBLIC",       "ProgramData",       "APPDATA",      "LOCALAPPDATA"};
  std::vector<std::string> folders;
  char buffer[kInstallPathSize];
  for (int csidl : kFolders)
    if (kv::SpecialFolderPath(buffer, sizeof buffer, csidl)) folders.push_back(buffer);
  std::string value;
  for (const char* name : kVariables)
    if (kv::GetEnvironment(name, value) && !value.empty()) folders.push_back(value);
  // Every user's profile lies in the folder that holds this user's.
  if (kv::SpecialFolderPath(buffer, sizeof buffer, kv::kCsidlProfile)) {
    std::string profile = buffer;
    size_t cut = profile.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0) folders.push_back(profile.substr(0, cut) + "\\*");
  }
  return folders;
}

bool IsAboveSystemFolder(const char* folder, const std::vector<std::string>& systemFolders) {
  const std::vector<std::string> mine = ComparableParts(folder);
  for (const std::string& entry : systemFolders) {
    std::vector<std::string> system = ComparableParts(entry.c_str());
    if (system.empty()) continue;
    if (system.back() == "*") {
      // The folder that holds them, or one of those directly in it.
      system.pop_back();
      if (IsSameOrAbove(mine, system) || (mine.size() == system.size() + 1 && IsSameOrAbove(system, mine))) return true;
      continue;
    }
    if (IsSameOrAbove(mine, system)) return true;
  }
  return false;
}

bool OwnFolder(const char* text, const std::vector<std::string>& systemFolders, std::string& folder) {
  folder.clear();
  std::string full;
  if (!IsRemovableFolder(text) || !kv::AbsolutePath(text, full)) return false;
  while (full.size() > 1 && IsSeparator(full.back())) full.pop_back();
  if (!IsRemovableFolder(full.c_str())) return false;
  // The system folders as the same call names them, beside their own texts.
  std::vector<std::string> system = systemFolders;
  for (const std::string& entry : systemFolders) {
    std::string absolute;
    if (kv::AbsolutePath(entry.c_str(), absolute)) system.push_back(absolute);
  }
  if (IsAboveSystemFolder(text, system) || IsAboveSystemFolder(full.c_str(), system)) return false;
  const std::string longName = kv::LongPathName(full.c_str());
  if (IsAboveSystemFolder(longName.c_str(), system)) return false;
  folder = full;
  return true;
}

bool IsOwnFolder(const char* folder, const std::vector<std::string>& systemFolders) {
  std::string full;
  return OwnFolder(folder, systemFolders, full);
}

}  // namespace install
