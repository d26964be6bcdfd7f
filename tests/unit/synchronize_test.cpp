// The main thread's queue of calls: they run in order when the main thread checks, and the wake-up is called once a
// call is queued, so that the loop it wakes finds the call there.
#include "util/synchronize.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> g_ran;
int g_wakes = 0;
bool g_foundOnWake = true;

// A wake-up that checks at once, as the woken loop does.
void CheckOnWake() {
  ++g_wakes;
  if (!CheckSynchronize(0)) g_foundOnWake = false;
}

void CountWake() { ++g_wakes; }

TEST(MainThreadQueue, CallsRunInOrderWhenTheMainThreadChecks) {
  SetMainThreadWakeup(nullptr);
  g_ran.clear();
  EXPECT_FALSE(CheckSynchronize(0));
  for (int i = 0; i < 3; ++i) QueueForMainThread([i] { g_ran.push_back(i); });
  EXPECT_TRUE(g_ran.empty());
  EXPECT_TRUE(CheckSynchronize(0));
  EXPECT_EQ(g_ran, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(CheckSynchronize(0));
}

TEST(MainThreadQueue, TheWakeUpFindsTheCallAlreadyQueued) {
  g_ran.clear();
  g_wakes = 0;
  g_foundOnWake = true;
  SetMainThreadWakeup(CheckOnWake);
  std::thread other([] {
    for (int i = 0; i < 100; ++i) QueueForMainThread([i] { g_ran.push_back(i); });
  });
  other.join();
  SetMainThreadWakeup(nullptr);
  EXPECT_EQ(g_wakes, 100);
  EXPECT_TRUE(g_foundOnWake);
  EXPECT_EQ(g_ran.size(), 100u);
}

TEST(MainThreadQueue, NoWakeUpOnceItIsCleared) {
  g_wakes = 0;
  SetMainThreadWakeup(CountWake);
  QueueForMainThread([] {});
  SetMainThreadWakeup(nullptr);
  QueueForMainThread([] {});
  EXPECT_EQ(g_wakes, 1);
  EXPECT_TRUE(CheckSynchronize(0));
}

}  // namespace
