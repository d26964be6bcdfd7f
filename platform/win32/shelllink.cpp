// Shell shortcuts on Windows, through the ShellLink COM object.
#include "platform/shelllink.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/win32/com.h"

namespace kv {
namespace {

// The class and interfaces by their identifiers, as the shell registers them.
const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIidShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIidPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace

bool SaveShellLink(const char* workingFolder, const char* targetPath, const char* linkPath, const char* arguments,
                   const char* description) {
  HRESULT init = CoInitialize(nullptr);
  bool saved = false;
  {
    ComPtr<IShellLinkA> link;
    if (SUCCEEDED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkA, link.PutVoid())) &&
        link) {
      link->SetPath(targetPath);
      link->SetWorkingDirectory(workingFolder);
      if (arguments) link->SetArguments(arguments);
      link->SetDescription(description);
      ComPtr<IPersistFile> file;
      if (SUCCEEDED(link->QueryInterface(kIidPersistFile, file.PutVoid())) && file) {
        WCHAR wide[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH) > 0) saved = SUCCEEDED(file->Save(wide, TRUE));
      }
    }
  }  // the objects go before COM is left
  if (SUCCEEDED(init)) CoUninitialize();
  return saved;
}

}  // namespace kv
