// Environment, current folder and own path on Windows, through the Unicode calls (names as platform/text.h says).
#include "platform/environment.h"

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace kv {

bool GetEnvironment(const char* name, std::string& value) {
  const std::wstring wideName = WideFromText(name ? name : "");
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value.clear();
      return true;
    }
    if (n < buffer.size()) {
      value = TextFromWide(std::wstring(buffer.data(), n));
      return true;
    }
    buffer.resize(n);
  }
}

std::string CurrentDirectory() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
  return (n > 0 && n < MAX_PATH * 4) ? TextFromWide(std::wstring(buffer, n)) : std::string();
}

bool ChangeDirectory(const char* path) {
  // "c:" alone would be the folder last used on drive C:.
  if (path[0] && path[1] == ':' && !path[2]) {
    const char root[] = {path[0], ':', '\\', '\0'};
    return SetCurrentDirectoryW(WideFromText(root).c_str()) != 0;
  }
  return SetCurrentDirectoryW(WideFromText(path).c_str()) != 0;
}

std::string ModulePath() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  return (n > 0 && n < MAX_PATH * 4) ? TextFromWide(std::wstring(buffer, n)) : std::string();
}

}  // namespace kv
