#include "second_user.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace jobtest {

SecondUser::SecondUser() {
  if (geteuid() != 0) {
    missing_ = "needs root to make a second user";
    return;
  }
  for (const char* program : {"useradd", "userdel", "setpriv"})
    if (!pptest::HaveProgram(program) && access((std::string("/usr/sbin/") + program).c_str(), X_OK) != 0) {
      missing_ = std::string("needs ") + program;
      return;
    }
  static std::atomic<int> made{0};
  name_ = "pptest" + std::to_string(getpid()) + "x" + std::to_string(made++);
  // useradd waits for and may lose the lock of the user database to another test: tried again.
  pptest::CommandResult r;
  for (int attempt = 0; attempt < 20; ++attempt) {
    r = pptest::RunCommand({"/usr/sbin/useradd", "--system", "--no-create-home", "--user-group", "--shell",
                            "/usr/sbin/nologin", name_});
    if (r.exit_code == 0 || r.exit_code == 9) break;  // 9: the name is taken, by our own earlier try
    usleep(200000);
  }
  const passwd* entry = r.exit_code == 0 || r.exit_code == 9 ? getpwnam(name_.c_str()) : nullptr;
  if (!entry) {
    missing_ = "useradd failed: " + r.err;
    name_.clear();
    return;
  }
  uid_ = entry->pw_uid;
  gid_ = entry->pw_gid;
}

SecondUser::~SecondUser() {
  if (name_.empty()) return;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (pptest::RunCommand({"/usr/sbin/userdel", name_}).exit_code != 10) break;  // 10: database locked
    usleep(200000);
  }
}

void SecondUser::Own(const std::string& path) const {
  if (lchown(path.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot give " + path + " away");
}

pptest::CommandResult SecondUser::Run(const std::string& folder, const std::vector<std::string>& argv,
                                      const std::vector<std::pair<std::string, std::string>>& env) const {
  // setpriv drops every group and both ids before the command runs; the shell only enters the folder.
  std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(uid_),
                                      "--regid=" + std::to_string(gid_), "--clear-groups", "--",
                                      "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder};
  command.insert(command.end(), argv.begin(), argv.end());
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  pptest::CommandResult r = pptest::RunCommand(command);
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  return r;
}

}  // namespace jobtest
