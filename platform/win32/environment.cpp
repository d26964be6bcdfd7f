// Environment, current folder and own path on Windows.
#include "platform/environment.h"

#include <windows.h>

namespace kv {

bool GetEnvironment(const char* name, std::string& value) {
  char small[1024];
  DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value.clear();
    return true;
  }
  if (n < sizeof small) {
    value.assign(small, n);
    return true;
  }
  std::string big(n, '\0');
  n = GetEnvironmentVariableA(name, &big[0], n);
  big.resize(n);
  value = big;
  return true;
}

std::string CurrentDirectory() {
  char buffer[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

bool ChangeDirectory(const char* path) {
  // "c:" alone would be the folder last used on drive C:.
  if (path[0] && path[1] == ':' && !path[2]) {
    const char root[] = {path[0], ':', '\\', '\0'};
    return SetCurrentDirectoryA(root) != 0;
  }
  return SetCurrentDirectoryA(path) != 0;
}

std::string ModulePath() {
  char buffer[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

}  // namespace kv
