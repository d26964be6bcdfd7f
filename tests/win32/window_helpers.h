// Helpers shared by the window tests: running pending messages, building a drop handle in this process.
#pragma once
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_lock.h"
#include "util/synchronize.h"

// Wine's X11 driver waits up to two seconds for a window manager to confirm
// that a hidden window is withdrawn; under Xvfb there is none. The test
// program's own windows are made unmanaged (a per-program Wine setting,
// written before the first window loads the display driver).
struct UnmanagedWindows {
  UnmanagedWindows() {
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, MAX_PATH - 1);
    const char* base = std::strrchr(exe, '\\');
    base = base ? base + 1 : exe;
    char key[MAX_PATH + 64];
    std::snprintf(key, sizeof key, "Software\\Wine\\AppDefaults\\%s\\X11 Driver", base);
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) == ERROR_SUCCESS) {
      RegSetValueExA(k, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
      RegCloseKey(k);
    }
  }
};
inline UnmanagedWindows g_unmanagedWindows;

// Handles every message waiting for this thread's windows.
inline void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A drop handle as the shell makes it: a DROPFILES block, then the ANSI paths,
// each ended by NUL, and a final NUL. The receiver releases it (DragFinish).
inline HDROP MakeDrop(const std::vector<std::string>& paths, POINT at) {
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& p : paths) size += p.size() + 1;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
  df->pFiles = sizeof(DROPFILES);
  df->pt = at;
  char* out = reinterpret_cast<char*>(df) + sizeof(DROPFILES);
  for (const std::string& p : paths) {
    std::memcpy(out, p.c_str(), p.size() + 1);
    out += p.size() + 1;
  }
  *out = '\0';
  GlobalUnlock(mem);
  return static_cast<HDROP>(mem);
}

inline std::string WindowTextOf(HWND h) {
  char buf[1024] = "";
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

// Tests that use the program's own history key of the current user take this
// lock, so that test programs running side by side in one prefix do not meet there.
struct HistoryKeyLock : NamedTestLock {
  HistoryKeyLock() : NamedTestLock("Local\\KelvaneHistoryKeyTests") {}
};
