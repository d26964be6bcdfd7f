// The help as the user asks for it: the help window when its HTML engine loads, else the pages in the browser, else a
// box.
#include "app/helppages.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/msgbox.h"
#include "platform/openurl.h"
#include "platform/process.h"
#include "platform/text.h"
#include "texts/app.h"
#include "vcl/win32/forms.h"

namespace {

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The engine's library in `folder` is there and loads into this process (a
// library of another processor type, or a file that is no library, does not).
bool EngineLoads(const std::string& folder) {
  std::string library = folder + "\\xul.dll";
  std::wstring wide = kv::WideFromText(library);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  HMODULE m = LoadLibraryExW(wide.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!m) return false;
  FreeLibrary(m);
  return true;
}

// Each folder `parent`\X\`below` for the sub-folders X of `parent` that match `pattern`.
std::vector<std::string> Below(const std::string& parent, const char* pattern, const char* below) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(kv::WideFromText(parent + "\\" + pattern).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.cFileName[0] == L'.') continue;
    found.push_back(parent + "\\" + kv::TextFromWide(data.cFileName) + below);
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return found;
}

}  // namespace

// The places where Wine's HTML engine looks for its Gecko package, each
// holding the engine's library when the package is installed there.
bool WineGeckoLoads() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\MSHTML", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char path[MAX_PATH] = "";
    DWORD size = sizeof path - 1, type = 0;
    bool set =
        RegQueryValueExA(key, "GeckoPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 1;
    RegCloseKey(key);
    if (set && EngineLoads(path)) return true;
  }
  char windows[MAX_PATH] = "";
  UINT n = GetSystemWindowsDirectoryA(windows, sizeof windows);
  std::string root = n > 0 && n < sizeof windows ? std::string(windows) : std::string("C:\\windows");
  // The prefix's own copy: gecko\<version>\wine_gecko (a "plugin" folder alone is no engine).
  for (const char* folder : {"\\system32\\gecko", "\\syswow64\\gecko"})
    for (const std::string& engine : Below(root + folder, "*", "\\wine_gecko"))
      if (EngineLoads(engine)) return true;
  // Packages of the Linux distribution, seen through drive Z:.
  for (const char* folder : {"Z:\\usr\\share\\wine\\gecko", "Z:\\opt\\wine\\gecko"})
    for (const std::string& engine : Below(folder, "wine*gecko*", ""))
      if (EngineLoads(engine)) return true;
  return false;
}

bool HelpWindowCanRender() {
  HMODULE engine = LoadLibraryA("mshtml.dll");
  if (!engine) return false;
  FreeLibrary(engine);
  return !RunningUnderWine() || WineGeckoLoads();
}

std::string HelpStartPage() {
  std::string own = kv::ModulePath();
  size_t cut = own.find_last_of("\\/");
  if (cut == std::string::npos) return "";
  std::string page = own.substr(0, cut + 1) + "index.htm";
  DWORD a = GetFileAttributesW(kv::WideFromText(page).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) ? page : "";
}

bool OpenHelpInBrowser(void* ownerWindow) {
  std::string page = HelpStartPage();
  if (page.empty()) return false;
  if (kv::ShellOpen(ownerWindow, page.c_str())) return true;
  // A Wine prefix made without its HTML engine has no program for web
  // pages: Wine's own launcher hands them to the browser of the desktop.
  if (!RunningUnderWine()) return false;
  // It ends once it has handed the page on; it fails when no browser is there.
  std::string command = "winebrowser.exe \"" + page + "\"";
  int exitCode = -1;
  return kv::RunAndWait(command.c_str(), exitCode) == kv::ProcessResult::kExited && exitCode == 0;
}

std::string HelpFolder() {
  std::string own = kv::ModulePath();
  size_t cut = own.find_last_of("\\/");
  return cut == std::string::npos ? std::string(".") : own.substr(0, cut);
}

std::string HelpUnavailableText(const std::string& folder) { return texts::kAppHelpUnavailable + folder; }

bool ShowHelp(void* ownerWindow, int context) {
  if (HelpWindowCanRender() && Application->ShowHelpFile(kHelpContext, context)) return true;
  if (OpenHelpInBrowser(ownerWindow)) return true;
  std::string text = HelpUnavailableText(HelpFolder());
  kv::ShowMessageBox(text.c_str(), Application->Title().c_str(), kv::kMbIconWarning | kv::kMbOk);
  return false;
}
