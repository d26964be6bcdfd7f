// The identifier of the calling thread, and the lock with a wake-up signal that threads share a queue through.
#pragma once
#include <cstdint>
#include <functional>

namespace kv {

uint32_t CurrentThreadId();

// A lock and one wake-up signal between threads, made of the system's own
// objects (a critical section and an event on Windows): the program takes no
// thread library for them, so that it starts on systems that lack the calls
// such libraries use.
class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void Lock();
  void Unlock();
  // Wakes a thread waiting in WaitFor; with or without the lock held.
  void Notify();
  // Called with the lock held: releases it while it waits until `ready`
  // (checked with the lock held) is true or timeoutMs milliseconds have
  // passed, then holds it again. Returns ready(); 0 or less waits not at all.
  bool WaitFor(int timeoutMs, const std::function<bool()>& ready);

 private:
  struct Impl;
  Impl* impl_;
};

// Holds the monitor's lock for its scope.
class MonitorLock {
 public:
  explicit MonitorLock(Monitor& m) : m_(m) { m_.Lock(); }
  ~MonitorLock() { m_.Unlock(); }
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;

 private:
  Monitor& m_;
};

}  // namespace kv
