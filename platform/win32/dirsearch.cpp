// Directory search with an attribute mask on Windows.
#include "platform/dirsearch.h"

#include <windows.h>

#include <cstring>

#include "platform/dirsearch_internal.h"
#include "platform/hooks_internal.h"

namespace kv {

static bool Wanted(const WIN32_FIND_DATAA& fd, unsigned mask) {
  if (std::strcmp(fd.cFileName, ".") == 0 || std::strcmp(fd.cFileName, "..") == 0) return false;
  // A plain file always matches; a hidden, system or folder entry only when
  // its kind is asked for.
  DWORD special = fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
  return (special & ~mask) == 0;
}

bool detail::SearchDirectory(const char* pattern, unsigned mask, std::vector<std::string>& names, bool firstOnly) {
  names.clear();
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(detail::MapDriveA(pattern, '\\').c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (Wanted(fd, mask)) {
        names.push_back(fd.cFileName);
        if (firstOnly) break;
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  SetErrorMode(oldMode);
  return !names.empty();
}

}  // namespace kv
