// Path composition and guards of the installer.
#include "install/paths.h"

#include <cstdio>
#include <cstring>
#include <vector>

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
