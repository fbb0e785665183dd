// ctest runs a suite's tests in batches, one process each, and reports a batch skipped only
// when it prints the line below: every test it ran was skipped and none failed. A batch
// where some tests ran passes or fails on those; its skipped ones stay in its output.
#include <gtest/gtest.h>

#include <cstdio>

namespace pptest {
namespace {

class SkippedRunReport : public testing::EmptyTestEventListener {
  void OnTestProgramEnd(const testing::UnitTest& unit) override {
    if (unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count()) {
      std::printf("every test of this run was skipped\n");
      std::fflush(stdout);
    }
  }
};

const bool kSkippedRunReported = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new SkippedRunReport);
  return true;
}();

}  // namespace
}  // namespace pptest
