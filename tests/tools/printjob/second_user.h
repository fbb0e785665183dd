// A second user on the machine for the tests of shared folders: made with useradd when
// the tests run as root, removed again when the test ends. Each has a name of its own
// process, so tests running in parallel never share or remove another's user.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace jobtest {

class SecondUser {
 public:
  SecondUser();
  ~SecondUser();
  SecondUser(const SecondUser&) = delete;
  SecondUser& operator=(const SecondUser&) = delete;

  // Empty when the user exists; else why there is none (for GTEST_SKIP).
  const std::string& missing() const { return missing_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  // Gives a file, folder or link (not followed) to this user.
  void Own(const std::string& path) const;
  // Runs the command as this user in `folder`, with the environment given added to ours.
  pptest::CommandResult Run(const std::string& folder, const std::vector<std::string>& argv,
                            const std::vector<std::pair<std::string, std::string>>& env = {}) const;

 private:
  std::string name_, missing_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace jobtest
