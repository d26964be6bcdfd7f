// A lock shared by test programs running side by side in one Wine prefix, held for a test's life.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

class NamedTestLock {
 public:
  // Waits up to two minutes for the lock; a lock not had by then fails the
  // test (fatally: a test whose SetUp takes it does not run its body), since
  // going on without it would let another program change what this test checks.
  explicit NamedTestLock(const char* name) { Take(name); }
  ~NamedTestLock() {
    if (!mutex_) return;
    if (held_) ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  NamedTestLock(const NamedTestLock&) = delete;
  NamedTestLock& operator=(const NamedTestLock&) = delete;

 private:
  static constexpr DWORD kTimeoutMs = 120000;

  void Take(const char* name) {
    mutex_ = CreateMutexA(nullptr, FALSE, name);
    if (!mutex_) {
      GTEST_FAIL() << "the test lock " << name << " cannot be made (error " << GetLastError() << ")";
    }
    DWORD waited = WaitForSingleObject(mutex_, kTimeoutMs);
    // WAIT_ABANDONED: the holder ended without letting go; the lock is ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      held_ = true;
      return;
    }
    GTEST_FAIL() << "the test lock " << name << " was not had within " << kTimeoutMs / 1000
                 << " s: another test program holds it"
                 << (waited == WAIT_FAILED ? " (the wait failed, error " + std::to_string(GetLastError()) + ")"
                                           : std::string());
  }

  HANDLE mutex_ = nullptr;
  bool held_ = false;
};
