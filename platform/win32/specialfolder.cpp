// Special folders on Windows, through the shell's identifier lists.
#include "platform/specialfolder.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/text.h"
#include "platform/win32/com.h"

namespace kv {

bool SpecialFolderPath(char* buffer, size_t size, int csidl) {
  if (!buffer || size == 0) return false;
  buffer[0] = '\0';
  if (size < MAX_PATH) return false;
  CoTaskPtr<ITEMIDLIST> list;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, list.Put())) || !list) return false;
  wchar_t wide[MAX_PATH + 1] = {};
  if (!SHGetPathFromIDListW(list.Get(), wide)) return false;
  // The folder's name as the program's strings hold it (platform/text.h); a
  // name in UTF-8 may take more bytes than the buffer holds.
  std::string path = TextFromWide(wide);
  // The shell gives folders without a trailing separator, except drive roots.
  if (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.size() >= size) return false;
  path.copy(buffer, path.size());
  buffer[path.size()] = '\0';
  return true;
}

}  // namespace kv
