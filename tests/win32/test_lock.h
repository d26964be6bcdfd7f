// A lock shared by test programs running side by side in one Wine prefix, held for a test's life.
#pragma once
#include <windows.h>

#include <stdexcept>
#include <string>

// What a lock not had in time throws. GoogleTest reports it as the test's
// failure, with this message.
struct TestLockNotHad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class NamedTestLock {
 public:
  static constexpr DWORD kTimeoutMs = 120000;

  // Waits up to `timeoutMs` for the lock. A lock not had by then ends the
  // test, failed: going on without it would let another program change
  // what this test checks. So nothing of the test runs after it: the
  // constructor throws TestLockNotHad, which stops a test body that takes
  // the lock, and stops the making of a fixture that holds the lock as its
  // first member (then neither its SetUp, its body nor its TearDown runs;
  // a lock taken in SetUp would leave TearDown to run without it).
  explicit NamedTestLock(const char* name, DWORD timeoutMs = kTimeoutMs) {
    mutex_ = CreateMutexA(nullptr, FALSE, name);
    if (!mutex_) {
      throw TestLockNotHad(std::string("the test lock ") + name + " cannot be made (error " +
                           std::to_string(GetLastError()) + ")");
    }
    DWORD waited = WaitForSingleObject(mutex_, timeoutMs);
    // WAIT_ABANDONED: the holder ended without letting go; the lock is ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return;
    std::string why = waited == WAIT_FAILED ? " (the wait failed, error " + std::to_string(GetLastError()) + ")"
                                            : ": another test program holds it";
    CloseHandle(mutex_);
    std::string limit = timeoutMs < 1000 || timeoutMs % 1000 ? std::to_string(timeoutMs) + " ms"
                                                             : std::to_string(timeoutMs / 1000) + " s";
    throw TestLockNotHad(std::string("the test lock ") + name + " was not had within " + limit + why +
                         "; the test stops here");
  }
  ~NamedTestLock() {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  NamedTestLock(const NamedTestLock&) = delete;
  NamedTestLock& operator=(const NamedTestLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
};
