// Helpers shared by the window tests: running pending messages, building a drop handle in this process.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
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

// Tells another thread when this thread has made a dialog box: a hook on this
// thread's window procedures sees WM_INITDIALOG return and signals an event. Made
// on the thread that opens the dialog, before it opens it; that thread calls Done()
// when the call that showed the dialog has returned, so that a helper waiting for a
// dialog that never came stops at once instead of at the safety limit.
class DialogWatch {
 public:
  DialogWatch()
      : made_(CreateEventA(nullptr, FALSE, FALSE, nullptr)), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, thread_);
  }
  ~DialogWatch() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
    CloseHandle(made_);
    CloseHandle(done_);
  }
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

  // From the helper thread: the dialog made, or nullptr when the call returned
  // without one. After `limitMs`, a safety net against a call stuck without a
  // dialog, the test fails and the watched thread is told to leave its loop.
  HWND Wait(DWORD limitMs = 60000) {
    HANDLE both[2] = {made_, done_};
    DWORD r = WaitForMultipleObjects(2, both, FALSE, limitMs);
    if (r == WAIT_OBJECT_0) return dialog_.load();
    if (r != WAIT_OBJECT_0 + 1) {
      ADD_FAILURE() << "no dialog was shown, and the call that should show one has not returned";
      PostThreadMessageA(thread_, WM_QUIT, 0, 0);
    }
    return nullptr;
  }
  // From the thread that opened the dialog, once the call has returned.
  void Done() { SetEvent(done_); }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && current_) {
      const auto* c = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
      if (c->message == WM_INITDIALOG) {
        current_->dialog_.store(c->hwnd);
        SetEvent(current_->made_);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline DialogWatch* current_ = nullptr;
  HANDLE made_;
  HANDLE done_;
  DWORD thread_ = GetCurrentThreadId();
  HHOOK hook_ = nullptr;
  std::atomic<HWND> dialog_{nullptr};
};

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

// The folder of the build's artefacts (build/artifacts beside build/win32),
// made if missing; the test programs lie in build/win32/tests/win32.
inline std::string ArtifactsFolder() {
  char exe[MAX_PATH * 2] = "";
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe - 1);
  std::string dir(exe, n);
  for (int up = 0; up < 4 && dir.find_last_of('\\') != std::string::npos; ++up) dir.resize(dir.find_last_of('\\'));
  dir += "\\artifacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// What the screen shows of the window `h` (painted first), as a 24-bit
// bitmap file `name`.bmp in the artefacts folder. True when written.
inline bool SaveWindowShot(HWND h, const std::string& name) {
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
  RECT r;
  GetWindowRect(h, &r);
  int w = r.right - r.left, ht = r.bottom - r.top;
  if (w <= 0 || ht <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = ht;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, ht, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
  DWORD size = stride * static_cast<DWORD>(ht);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  std::string path = ArtifactsFolder() + "\\" + name + ".bmp";
  bool ok = false;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         std::fwrite(bits, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}
