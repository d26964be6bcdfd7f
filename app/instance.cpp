// One window of the floppy tool per session: the mark of the running window and the hand-over to it.
#include "app/instance.h"

#include <windows.h>

#include "texts/app.h"

namespace {

// A named mutex of the session: its existence tells a run that another one
// shows the main window.
const char kMarkName[] = "Kelvane.FenetrePrincipale";
// The main window: its own window class and its caption.
const char kFormClass[] = "KelvaneForm";
const char* const kFormCaption = texts::kAppCaption;

HANDLE g_mark = nullptr;

struct Search {
  DWORD ownProcess;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND h, LPARAM p) {
  Search* s = reinterpret_cast<Search*>(p);
  char name[64] = "", caption[64] = "";
  GetClassNameA(h, name, sizeof name);
  GetWindowTextA(h, caption, sizeof caption);
  DWORD process = 0;
  GetWindowThreadProcessId(h, &process);
  if (process != s->ownProcess && lstrcmpA(name, kFormClass) == 0 && lstrcmpA(caption, kFormCaption) == 0 &&
      GetWindow(h, GW_OWNER) == nullptr) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void MarkRunningInstance() {
  if (!g_mark) g_mark = CreateMutexA(nullptr, FALSE, kMarkName);  // kept until the process ends
}

namespace {
// The main window of another run of the session, or null.
HWND RunningWindow() {
  HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, kMarkName);
  if (!mark) return nullptr;
  CloseHandle(mark);
  Search s{GetCurrentProcessId(), nullptr};
  EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

void BringToFront(HWND h) {
  if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
  SetForegroundWindow(h);
}
}  // namespace

bool ShowRunningInstance() {
  HWND h = RunningWindow();
  if (!h) return false;
  BringToFront(h);
  return true;
}

bool HandFilesToRunningInstance(const std::vector<std::string>& files) {
  if (files.empty()) return false;
  HWND h = RunningWindow();
  if (!h) return false;
  std::string data;
  for (const std::string& f : files) data += f + '\0';
  data += '\0';
  if (data.size() > kHandOverMost) return false;
  COPYDATASTRUCT message{kHandOverTag, static_cast<DWORD>(data.size()), &data[0]};
  // The window answers at once (it only queues the files), unless its thread
  // is inside long work that lets no message in: it may then take a while.
  DWORD_PTR taken = 0;
  if (!SendMessageTimeoutA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message), SMTO_ABORTIFHUNG, 120000, &taken) ||
      taken != TRUE)
    return false;
  BringToFront(h);
  return true;
}

bool ReadHandOver(const void* data, unsigned long size, std::vector<std::string>& files) {
  files.clear();
  if (!data || size < 2 || size > kHandOverMost) return false;
  const char* p = static_cast<const char*>(data);
  if (p[size - 1] != '\0' || p[size - 2] != '\0') return false;
  for (unsigned long at = 0; at < size - 1;) {
    std::string path(p + at);
    at += static_cast<unsigned long>(path.size()) + 1;
    if (path.empty()) return false;  // an empty name inside the list
    files.push_back(path);
  }
  return !files.empty();
}
