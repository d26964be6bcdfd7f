// Tests of the installer that use fixed places of the prefix (the product key,
// the user's language setting, C:\) take this lock, so that two test runs
// sharing one Wine prefix do not meet there.
#pragma once
#include <windows.h>

class InstallTestLock {
 public:
  InstallTestLock() {
    mutex_ = CreateMutexA(nullptr, FALSE, "Local\\KelvaneInstallerTests");
    if (mutex_) WaitForSingleObject(mutex_, 120000);
  }
  ~InstallTestLock() {
    if (mutex_) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  InstallTestLock(const InstallTestLock&) = delete;
  InstallTestLock& operator=(const InstallTestLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
};
