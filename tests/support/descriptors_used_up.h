// Every descriptor of the process in use while a DescriptorsUsedUp lives, as a process with
// too many files open meets them: the next open fails with EMFILE.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace pptest {

class DescriptorsUsedUp {
 public:
  DescriptorsUsedUp() {
    getrlimit(RLIMIT_NOFILE, &kept_);
    int fd = 0;
    while ((fd = dup(0)) >= 0 && fd < 4096) held_.push_back(fd);
    if (fd >= 0) close(fd);
    rlimit fewer = kept_;
    fewer.rlim_cur = held_.empty() ? kept_.rlim_cur : rlim_t(held_.back()) + 1;
    setrlimit(RLIMIT_NOFILE, &fewer);
  }
  ~DescriptorsUsedUp() {
    for (int fd : held_) close(fd);
    setrlimit(RLIMIT_NOFILE, &kept_);
  }
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

 private:
  rlimit kept_{};
  std::vector<int> held_;
};

}  // namespace pptest
