/*
 * Tests ZLMutex, which holds its lock for its lifetime. Nested instances on one thread must not
 * deadlock, and instances on different threads must not overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zylbase.h"

namespace {

TEST(ZLMutex, SameThreadMayLockAgain) {
  ZLMutex outer;
  ZLMutex inner;  // would deadlock on a plain mutex
  inner.unlock();
  inner.unlock();  // a second unlock does nothing
  SUCCEED();
}

TEST(ZLMutex, ExcludesOtherThreads) {
  int counter = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        ZLMutex lock;
        // A nonzero count before the increment means another thread was inside at the same moment.
        if (inside.fetch_add(1) != 0) overlap = true;
        ++counter;
        inside.fetch_sub(1);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(counter, 4000);
}

}  // namespace
