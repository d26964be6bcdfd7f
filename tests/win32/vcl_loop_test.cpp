// The application's message loop: it sleeps in GetMessage, and a call queued by another thread wakes it, in Run and
// in a message box's own loop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "util/synchronize.h"
#include "vcl/win32/vcl.h"
#include "window_helpers.h"

namespace {

// A manual-reset event owned by the test.
struct Event {
  Event() : h(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(h); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set() { SetEvent(h); }
  // Bounded only so that a broken loop fails the test instead of leaving it stuck.
  bool Wait() { return WaitForSingleObject(h, 30000) == WAIT_OBJECT_0; }
  HANDLE h;
};

// Queues `call` from another thread once `ready` is set; if the call has not
// run after a while, `rescue` ends the loop so that the test fails at once.
class Queuer {
 public:
  Queuer(Event& ready, std::function<void()> call, std::function<void()> rescue)
      : thread_([this, &ready, call, rescue] {
          if (!ready.Wait()) return;
          QueueForMainThread([this, call] {
            onMainThread_ = GetCurrentThreadId() == mainThread_;
            call();
            ran_.Set();
          });
          if (!ran_.Wait()) rescue();
        }) {}
  ~Queuer() {
    if (thread_.joinable()) thread_.join();
  }
  bool RanOnMainThread() {
    if (thread_.joinable()) thread_.join();
    return onMainThread_;
  }

 private:
  DWORD mainThread_ = GetCurrentThreadId();
  Event ran_;
  std::atomic<bool> onMainThread_{false};
  std::thread thread_;
};

// Sets an event once the thread's message loop takes a marker posted before
// the loop starts: from then on only the loop (no check before it) can run a
// queued call.
constexpr UINT kMarker = WM_APP + 0x123;
HHOOK g_loopHook = nullptr;
Event* g_loopRuns = nullptr;
LRESULT CALLBACK WatchLoop(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == kMarker) g_loopRuns->Set();
  return CallNextHookEx(g_loopHook, code, wParam, lParam);
}

struct LoopWatch {
  explicit LoopWatch(Event& runs) {
    PumpMessages();  // nothing left over from before
    g_loopRuns = &runs;
    g_loopHook = SetWindowsHookExA(WH_GETMESSAGE, WatchLoop, nullptr, GetCurrentThreadId());
    PostThreadMessageA(GetCurrentThreadId(), kMarker, 0, 0);
  }
  ~LoopWatch() {
    UnhookWindowsHookEx(g_loopHook);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
};

TEST(MessageLoop, AQueuedCallWakesTheSleepingRun) {
  Application->Initialize();
  TForm* main = nullptr;
  Application->CreateForm(main);
  HWND window = main->Handle();
  int calls = 0;
  {
    Event runs;
    LoopWatch watch(runs);
    Queuer queuer(
        runs, [&] { ++calls, Application->Terminate(); }, [window] { PostMessageA(window, WM_CLOSE, 0, 0); });
    Application->Run();
    EXPECT_TRUE(queuer.RanOnMainThread());
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Application->Terminated());
  Application->DestroyForms();
}

// Sets `shown` when the thread's next message box is activated.
HHOOK g_hook = nullptr;
Event* g_boxShown = nullptr;
HWND g_box = nullptr;
LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && !g_box) {
    char cls[16] = "";
    GetClassNameA(reinterpret_cast<HWND>(wParam), cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0) {
      g_box = reinterpret_cast<HWND>(wParam);
      g_boxShown->Set();
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST(MessageLoop, AQueuedCallRunsWhileAMessageBoxHasTheLoop) {
  Application->Initialize();
  PumpMessages();
  Event shown;
  g_boxShown = &shown;
  g_box = nullptr;
  g_hook = SetWindowsHookExA(WH_CBT, WatchBoxes, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(g_hook);
  int answer = 0;
  {
    // The call presses the box's Yes button from the main thread; the rescue presses No.
    Queuer queuer(
        shown, [] { PostMessageA(g_box, WM_COMMAND, IDYES, 0); }, [] { PostMessageA(g_box, WM_COMMAND, IDNO, 0); });
    answer = MessageBoxA(nullptr, "Appel en attente", "Boucle", MB_YESNO);
    EXPECT_TRUE(queuer.RanOnMainThread());
  }
  UnhookWindowsHookEx(g_hook);
  EXPECT_EQ(answer, IDYES);
}

}  // namespace
