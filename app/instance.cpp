// One window of the floppy tool per session: the mark of the running window and the hand-over to it.
#include "app/instance.h"

#include <windows.h>

namespace {

// A named mutex of the session: its existence tells a run that another one
// shows the main window.
const char kMarkName[] = "Kelvane.FenetrePrincipale";
// The main window: its own window class and its caption.
const char kFormClass[] = "KelvaneForm";
const char kFormCaption[] = "Kelvane";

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

bool ShowRunningInstance() {
  HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, kMarkName);
  if (!mark) return false;
  CloseHandle(mark);
  Search s{GetCurrentProcessId(), nullptr};
  EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return false;
  if (IsIconic(s.found)) ShowWindow(s.found, SW_RESTORE);
  SetForegroundWindow(s.found);
  return true;
}
