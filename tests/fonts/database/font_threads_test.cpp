// Eight threads make their first FS_CreateFont at once: the database is built once and
// every face's master is loaded once. Built in a ThreadSanitizer configuration (see
// CMakeLists.txt) the same test checks that the lock-free paths are race-free.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "database/font_database.h"
#include "database/font_system.h"
#include "font_fixture.h"
#include "fontwell.h"

using namespace zuf;

namespace {

TEST(FontThreads, FirstCreateFontOnEightThreadsBuildsOnce) {
  fontdb_test::FontFixture fixture;
  fixture.Standard();
  fixture.Activate();
  const char16_t* families[] = {u"DejaVu Sans", u"IPAGothic", u"Liberation Sans", u"My Mono"};
  const int expected[] = {0, 0, -6, -8};
  std::atomic<int> ready{0};
  std::vector<int> results(8, 99);
  std::vector<CFS_FontDatabase*> databases(8, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      CFS_FontInfo info;
      ++ready;
      while (ready.load() < 8) std::this_thread::yield();
      results[static_cast<size_t>(t)] = info.FS_CreateFont(families[t % 4], 400, false);
      uint16_t width = 0;
      info.FS_GetCharWidth(u"A", 1, true, nullptr, -1000, &width, false);
      databases[static_cast<size_t>(t)] = FontDatabase();
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(results[static_cast<size_t>(t)], expected[t % 4]) << t;
    EXPECT_EQ(databases[static_cast<size_t>(t)], databases[0]);
  }
  EXPECT_EQ(CFS_FontSystem::BuildCount(), 1);
  CFS_FontSystem::ResetForTests();
}

}  // namespace
