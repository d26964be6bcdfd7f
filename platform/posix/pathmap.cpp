// Drive-letter mapping for the posix platform.
#include "pathmap.h"

#include <cctype>
#include <cstdlib>

namespace kv {

static const char* DriveFolder(char drive) {
  char name[] = "KELVANE_DRIVE_X";
  name[sizeof(name) - 2] = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  return std::getenv(name);
}

bool DriveMapped(char drive) {
  const char* folder = DriveFolder(drive);
  return folder && *folder;
}

std::string MapPath(const char* path) {
  std::string rest = path ? path : "";
  std::string result;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    const char* folder = DriveFolder(rest[0]);
    rest = rest.substr(2);
    if (folder && *folder) {
      result = folder;
      if (!result.empty() && result.back() != '/') result += '/';
    } else {
      result = "/";
    }
    while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
  }
  result += rest;
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

}  // namespace kv
