// The main thread's queue of calls from other threads.
#include "util/synchronize.h"

#include <atomic>
#include <deque>

#include "platform/thread.h"

namespace {
kv::Monitor& QueueMonitor() {
  static kv::Monitor m;
  return m;
}
std::deque<std::function<void()>>& Queue() {
  static std::deque<std::function<void()>> q;
  return q;
}
std::atomic<MainThreadWakeup> g_wakeup{nullptr};
}  // namespace

void SetMainThreadWakeup(MainThreadWakeup wake) { g_wakeup.store(wake); }

void QueueForMainThread(std::function<void()> call) {
  {
    kv::MonitorLock lock(QueueMonitor());
    Queue().push_back(std::move(call));
  }
  QueueMonitor().Notify();
  if (MainThreadWakeup wake = g_wakeup.load()) wake();
}

bool CheckSynchronize(int timeoutMs) {
  // The console calls this before every message: an empty queue costs no
  // allocation (a deque allocates as soon as it is made).
  kv::Monitor& monitor = QueueMonitor();
  monitor.Lock();
  if (Queue().empty() && timeoutMs > 0) monitor.WaitFor(timeoutMs, [] { return !Queue().empty(); });
  if (Queue().empty()) {
    monitor.Unlock();
    return false;
  }
  std::deque<std::function<void()>> calls;
  calls.swap(Queue());
  monitor.Unlock();
  for (auto& call : calls) call();
  return !calls.empty();
}
