// Thread identifiers and the monitor on Windows: a critical section and an auto-reset event.
#include "platform/thread.h"

#include <windows.h>

namespace kv {

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

struct Monitor::Impl {
  CRITICAL_SECTION lock;
  HANDLE signal;
};

Monitor::Monitor() : impl_(new Impl) {
  InitializeCriticalSection(&impl_->lock);
  impl_->signal = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

Monitor::~Monitor() {
  if (impl_->signal) CloseHandle(impl_->signal);
  DeleteCriticalSection(&impl_->lock);
  delete impl_;
}

void Monitor::Lock() { EnterCriticalSection(&impl_->lock); }
void Monitor::Unlock() { LeaveCriticalSection(&impl_->lock); }
void Monitor::Notify() {
  if (impl_->signal) SetEvent(impl_->signal);
}

bool Monitor::WaitFor(int timeoutMs, const std::function<bool()>& ready) {
  if (ready() || timeoutMs <= 0 || !impl_->signal) return ready();
  // GetTickCount wraps after 49 days; the unsigned difference stays right across it.
  const DWORD start = GetTickCount();
  const DWORD span = static_cast<DWORD>(timeoutMs);
  for (;;) {
    DWORD spent = GetTickCount() - start;
    if (spent >= span) return ready();
    LeaveCriticalSection(&impl_->lock);
    WaitForSingleObject(impl_->signal, span - spent);
    EnterCriticalSection(&impl_->lock);
    if (ready()) return true;
  }
}

}  // namespace kv
