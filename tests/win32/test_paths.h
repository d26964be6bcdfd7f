// Paths the window tests use: the test program's own file and a private temporary folder.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

inline std::string OwnPath() {
  char path[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n);
}

// A folder of the temporary folder named after `prefix` and this process, made if missing.
inline std::string TempFolder(const char* prefix) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  char dir[MAX_PATH + 64];
  std::snprintf(dir, sizeof dir, "%s%s-%lu", tmp, prefix, GetCurrentProcessId());
  CreateDirectoryA(dir, nullptr);
  return dir;
}
