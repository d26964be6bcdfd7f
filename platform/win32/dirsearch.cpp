// Directory search with an attribute mask on Windows.
#include "platform/dirsearch.h"

#include <windows.h>

#include <cwchar>

#include "platform/dirsearch_internal.h"
#include "platform/hooks_internal.h"
#include "platform/text.h"
#include "platform/win32/widepath.h"

namespace kv {

static bool Wanted(const WIN32_FIND_DATAW& fd, unsigned mask) {
  if (std::wcscmp(fd.cFileName, L".") == 0 || std::wcscmp(fd.cFileName, L"..") == 0) return false;
  // A plain file always matches; a hidden, system or folder entry only when
  // its kind is asked for.
  DWORD special = fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
  return (special & ~mask) == 0;
}

bool detail::SearchDirectory(const char* pattern, unsigned mask, std::vector<std::string>& names, bool firstOnly) {
  names.clear();
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(detail::WidePath(pattern).c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (Wanted(fd, mask)) {
        names.push_back(TextFromWide(fd.cFileName));
        if (firstOnly) break;
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  SetErrorMode(oldMode);
  return !names.empty();
}

}  // namespace kv
