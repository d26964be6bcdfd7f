// The help's pages in the system's browser when the help window has no HTML engine to show them.
#include "app/helppages.h"

#include <windows.h>

#include "platform/environment.h"
#include "platform/openurl.h"
#include "platform/process.h"

namespace {

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The places where Wine's HTML engine looks for its Gecko package.
bool WineHasGecko() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\MSHTML", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char path[MAX_PATH] = "";
    DWORD size = sizeof path - 1, type = 0;
    bool set =
        RegQueryValueExA(key, "GeckoPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 1;
    RegCloseKey(key);
    if (set && IsFolder(path)) return true;
  }
  char windows[MAX_PATH] = "";
  UINT n = GetSystemWindowsDirectoryA(windows, sizeof windows);
  std::string root = n > 0 && n < sizeof windows ? std::string(windows) : std::string("C:\\windows");
  for (const char* folder : {"\\system32\\gecko", "\\syswow64\\gecko"})
    if (IsFolder(root + folder)) return true;
  // Packages of the Linux distribution, seen through drive Z:.
  for (const char* folder : {"Z:\\usr\\share\\wine\\gecko", "Z:\\opt\\wine\\gecko"})
    if (IsFolder(folder)) return true;
  return false;
}

}  // namespace

bool HelpWindowCanRender() {
  HMODULE engine = LoadLibraryA("mshtml.dll");
  if (!engine) return false;
  FreeLibrary(engine);
  return !RunningUnderWine() || WineHasGecko();
}

std::string HelpStartPage() {
  std::string own = kv::ModulePath();
  size_t cut = own.find_last_of("\\/");
  if (cut == std::string::npos) return "";
  std::string page = own.substr(0, cut + 1) + "index.htm";
  DWORD a = GetFileAttributesA(page.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) ? page : "";
}

bool OpenHelpInBrowser(void* ownerWindow) {
  std::string page = HelpStartPage();
  if (page.empty()) return false;
  if (kv::ShellOpen(ownerWindow, page.c_str())) return true;
  // A Wine prefix made without its HTML engine has no program for web
  // pages: Wine's own launcher hands them to the browser of the desktop.
  if (!RunningUnderWine()) return false;
  std::string command = "winebrowser.exe \"" + page + "\"";
  return kv::StartDetached(command.c_str());
}
