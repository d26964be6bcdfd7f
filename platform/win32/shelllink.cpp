// Shell shortcuts on Windows, through the ShellLink COM object.
#include "platform/shelllink.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/text.h"
#include "platform/win32/com.h"

namespace kv {
namespace {

// The class and interfaces by their identifiers, as the shell registers them.
const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIidShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIidPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace

bool SaveShellLink(const char* workingFolder, const char* targetPath, const char* linkPath, const char* arguments,
                   const char* description) {
  HRESULT init = CoInitialize(nullptr);
  bool saved = false;
  {
    ComPtr<IShellLinkW> link;
    if (SUCCEEDED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkW, link.PutVoid())) &&
        link) {
      link->SetPath(WideFromText(targetPath ? targetPath : "").c_str());
      link->SetWorkingDirectory(WideFromText(workingFolder ? workingFolder : "").c_str());
      if (arguments) link->SetArguments(WideFromText(arguments).c_str());
      link->SetDescription(WideFromText(description ? description : "").c_str());
      ComPtr<IPersistFile> file;
      if (SUCCEEDED(link->QueryInterface(kIidPersistFile, file.PutVoid())) && file)
        saved = SUCCEEDED(file->Save(WideFromText(linkPath ? linkPath : "").c_str(), TRUE));
    }
  }  // the objects go before COM is left
  if (SUCCEEDED(init)) CoUninitialize();
  return saved;
}

}  // namespace kv
