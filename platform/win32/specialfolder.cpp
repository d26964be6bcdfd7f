// Special folders on Windows, through the shell's identifier lists.
#include "platform/specialfolder.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/win32/com.h"

namespace kv {

bool SpecialFolderPath(char* buffer, size_t size, int csidl) {
  if (!buffer || size == 0) return false;
  buffer[0] = '\0';
  if (size < MAX_PATH) return false;  // SHGetPathFromIDListA writes up to MAX_PATH bytes
  CoTaskPtr<ITEMIDLIST> list;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, list.Put())) || !list) return false;
  if (!SHGetPathFromIDListA(list.Get(), buffer)) {
    buffer[0] = '\0';
    return false;
  }
  // The shell gives folders without a trailing separator, except drive roots.
  size_t n = lstrlenA(buffer);
  if (n > 3 && (buffer[n - 1] == '\\' || buffer[n - 1] == '/')) buffer[n - 1] = '\0';
  return true;
}

}  // namespace kv
