// A lock shared by test programs running side by side in one Wine prefix, held for a test's life.
#pragma once
#include <windows.h>

class NamedTestLock {
 public:
  explicit NamedTestLock(const char* name) {
    mutex_ = CreateMutexA(nullptr, FALSE, name);
    if (mutex_) WaitForSingleObject(mutex_, 120000);
  }
  ~NamedTestLock() {
    if (mutex_) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  NamedTestLock(const NamedTestLock&) = delete;
  NamedTestLock& operator=(const NamedTestLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
};
