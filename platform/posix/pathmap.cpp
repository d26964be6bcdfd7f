// Drive-letter mapping for the posix platform.
#include "pathmap.h"

#include <cctype>

#include "platform/hooks_internal.h"

namespace kv {

static bool IsDriveA(char drive) { return drive == 'a' || drive == 'A'; }

bool DriveMapped(char drive) { return IsDriveA(drive) && detail::DriveAMapped(); }

std::string MapPath(const char* path) {
  std::string rest = path ? path : "";
  std::string result;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    if (IsDriveA(rest[0]) && DriveMapped('A')) {
      result = detail::MapDriveA(rest.c_str(), '/');
      rest.clear();
    } else {
      rest = rest.substr(2);
      result = "/";
      while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    }
  }
  result += rest;
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

}  // namespace kv
