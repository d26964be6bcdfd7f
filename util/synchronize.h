// Calls queued for the main thread by other threads, run by CheckSynchronize on the main thread.
#pragma once
#include <functional>

// Queues a call to run on the main thread the next time it checks.
void QueueForMainThread(std::function<void()> call);
// Runs the queued calls; waits up to timeoutMs for one when the queue is
// empty (0: no wait). True when at least one call ran.
bool CheckSynchronize(int timeoutMs = 0);
