/*
 * Checks that a win::CriticalSection lets its owning thread enter again while another thread waits
 * until every nested lock is released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "win/sync.h"

namespace {

TEST(CriticalSection, OwnerMayEnterAgainOthersWait) {
  win::CriticalSection section;
  std::atomic<bool> other_inside{false};
  std::thread other;
  {
    win::CriticalSectionLock outer(section);
    win::CriticalSectionLock inner(section);  // the owning thread enters again
    other = std::thread([&] {
      win::CriticalSectionLock lock(section);
      other_inside = true;
    });
    // The pause gives the other thread time to try the lock, which it must not get yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(other_inside);
  }
  other.join();
  EXPECT_TRUE(other_inside);
}

}  // namespace
