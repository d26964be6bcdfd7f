// The main thread's queue of calls from other threads.
#include "util/synchronize.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {
std::mutex& QueueLock() {
  static std::mutex m;
  return m;
}
std::condition_variable& QueueSignal() {
  static std::condition_variable c;
  return c;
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
    std::lock_guard<std::mutex> lock(QueueLock());
    Queue().push_back(std::move(call));
  }
  QueueSignal().notify_one();
  if (MainThreadWakeup wake = g_wakeup.load()) wake();
}

bool CheckSynchronize(int timeoutMs) {
  // The console calls this before every message: an empty queue costs no
  // allocation (a deque allocates as soon as it is made).
  std::unique_lock<std::mutex> lock(QueueLock());
  if (Queue().empty() && timeoutMs > 0)
    QueueSignal().wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !Queue().empty(); });
  if (Queue().empty()) return false;
  std::deque<std::function<void()>> calls;
  calls.swap(Queue());
  lock.unlock();
  for (auto& call : calls) call();
  return !calls.empty();
}
