// Thread identifiers and the monitor on the posix platform: a mutex and a condition variable.
#include "platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kv {

// Monitor keeps its mutex and condition variable behind a pointer it owns, and WaitFor borrows the
// lock its caller took through Lock.
uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

struct Monitor::Impl {
  std::mutex lock;
  std::condition_variable signal;
};

Monitor::Monitor() : impl_(new Impl) {}
Monitor::~Monitor() { delete impl_; }
void Monitor::Lock() { impl_->lock.lock(); }
void Monitor::Unlock() { impl_->lock.unlock(); }
void Monitor::Notify() { impl_->signal.notify_one(); }

bool Monitor::WaitFor(int timeoutMs, const std::function<bool()>& ready) {
  if (ready() || timeoutMs <= 0) return ready();
  // Adopts the mutex the caller already holds; locking it again here could deadlock.
  std::unique_lock<std::mutex> held(impl_->lock, std::adopt_lock);
  bool done = impl_->signal.wait_for(held, std::chrono::milliseconds(timeoutMs), ready);
  // Lets go without unlocking, so the mutex is still held for the caller's Unlock.
  held.release();
  return done;
}

}  // namespace kv
