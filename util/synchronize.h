// Calls queued for the main thread by other threads, run by CheckSynchronize on the main thread.
#pragma once
#include <functional>

// Queues a call to run on the main thread the next time it checks, then
// wakes the main thread through the wake-up set below (if any).
void QueueForMainThread(std::function<void()> call);
// The function that QueueForMainThread calls, on the queuing thread, once a
// call is queued: the window's message loop has it post a message that
// wakes the loop, which then runs CheckSynchronize. Null: no wake-up (the
// main thread runs the calls when it next checks).
using MainThreadWakeup = void (*)();
void SetMainThreadWakeup(MainThreadWakeup wake);
// Runs the queued calls; waits up to timeoutMs for one when the queue is
// empty (0: no wait). True when at least one call ran.
bool CheckSynchronize(int timeoutMs = 0);
