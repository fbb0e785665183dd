// Folders other users share with the printing user: TMPDIR, the product folder, its log
// folder and the output folder. Nothing another user can change steers a job: no library,
// registry, work file, log or report of theirs is loaded, read or believed.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "second_user.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kOnePageJob =
    "printer default\nenable\nstartdoc Shared\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\n"
    "bitmap " PP_SOURCE_DIR "/samples/raster/photo24.bmp 600 2400 760 2496\nsendpage\nenddoc\ndisable\n";

std::string LastLine(const std::string& out) {
  const std::vector<std::string> lines = jobtest::Lines(out);
  return lines.empty() ? "" : lines.back();
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The environment of an automated run whose output is <dir>/out/a.pdf, with TMPDIR given.
Env RunEnvironment(const pptest::TempDir& dir, const std::string& tmpdir) {
  fs::create_directories(dir.file("out"));
  return {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", dir.file("out/a")},
          {"PDF_COUNT", "0"}, {"PDF_INI", dir.file("auto.ini")}, {"TMPDIR", tmpdir}, {"PP_SHELL_OPEN", "0"}};
}

// A test's folder that other users may pass (0755), with the product, a one-page job, an
// empty TMPDIR at tmp/ and the automated run's environment.
struct OnePageRun {
  pptest::TempDir dir;
  std::string product, tmp, job;
  Env env;
  OnePageRun() {
    chmod(dir.path().c_str(), 0755);
    product = jobtest::MakeProduct(dir, false);
    tmp = dir.file("tmp");
    fs::create_directories(tmp);
    job = dir.file("job.job");
    std::ofstream(job) << kOnePageJob;
    env = RunEnvironment(dir, tmp);
  }
};

// Runs printjob of `product` on `job` without --work, so that it makes its own work folder
// in TMPDIR; `env` is added to ours for the run.
pptest::CommandResult RunOwnWork(const std::string& product, const std::string& job, const Env& env) {
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  pptest::CommandResult r = pptest::RunCommand({product + "printjob", "--product", product, job});
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  return r;
}

// Starts the same run in a process of its own, its output going to `out_file`; `prepare`,
// when given, runs in that process first, which ends with status 125 when it fails.
pid_t StartOwnWork(const std::string& product, const std::string& job, const Env& env, const std::string& out_file,
                   bool (*prepare)() = nullptr) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (prepare && !prepare()) _exit(125);
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(out, 1);
  dup2(out, 2);
  const std::string program = product + "printjob";
  execl(program.c_str(), program.c_str(), "--product", product.c_str(), job.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

int Wait(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts the shell script as the second user, with the arguments given, holding none of
// this process's descriptors.
pid_t StartAs(const jobtest::SecondUser& user, const std::string& script, const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  close_range(3, ~0u, 0);
  if (setgroups(0, nullptr) != 0 || setgid(user.gid()) != 0 || setuid(user.uid()) != 0) _exit(126);
  std::vector<const char*> argv = {"sh", "-c", script.c_str(), "sh"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  execv("/bin/sh", const_cast<char* const*>(argv.data()));
  _exit(127);
}

// Waits up to 30 seconds for `ready`.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 3000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A job file that is a FIFO: the run plays each statement as the test writes it, so the
// test can act while the job stands between two statements.
class FifoJob {
 public:
  explicit FifoJob(std::string path) : path_(std::move(path)) { mkfifo(path_.c_str(), 0600); }
  ~FifoJob() { Close(); }
  const std::string& path() const { return path_; }
  // Blocks until the run opens the job.
  void Write(const std::string& text) {
    if (fd_ < 0) fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ >= 0 && write(fd_, text.data(), text.size()) != ssize_t(text.size())) ADD_FAILURE() << "short write";
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A library another user plants, as a copy they own: loaded into a job, it leaves the file
// named by PP_PLANTED_MARKER, so a test sees whether their code ran as the printing user.
void PlantLibrary(const std::string& path) {
  fs::copy_file(PP_PLANTED_LIBRARY, path, fs::copy_options::overwrite_existing);
  chmod(path.c_str(), 0755);
}

// ---- TMPDIR ----

// A TMPDIR that is no usable folder, or that other users may write in without the sticky
// bit (they could rename the work folder and put theirs in its place), stops the run before
// anything is played, with the message naming TMPDIR, and leaves the folder as it was; a
// sticky one shared by all, as /tmp, serves.
TEST(SharedFolders, TemporaryFolderThatIsNoFolderOrThatOthersMayWriteStopsTheRun) {
  struct Case {
    const char* name;
    std::string tmpdir;  // below the test's folder unless empty or relative
    int mode;            // of a folder made there; 0: a regular file; -1: nothing made
    int exit_code;
  } cases[] = {
      {"missing", "missing", -1, 2},
      {"a regular file", "file", 0, 2},
      {"empty", "", -1, 2},
      {"relative", "relative", -2, 2},
      {"writable by all, not sticky", "open", 0777, 2},
      {"writable by the group, not sticky", "group", 0775, 2},
      {"writable by all and sticky", "sticky", 01777, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    std::string tmpdir = c.tmpdir.empty() || c.mode == -2 ? c.tmpdir : dir.file(c.tmpdir);
    if (c.mode == 0) std::ofstream(tmpdir) << "a file";
    if (c.mode > 0) {
      fs::create_directories(tmpdir);
      chmod(tmpdir.c_str(), mode_t(c.mode));
    }
    const std::string job = dir.file("job.job");
    std::ofstream(job) << kOnePageJob;
    const auto r = RunOwnWork(jobtest::MakeProduct(dir, false), job, RunEnvironment(dir, tmpdir));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    if (c.exit_code == 2) {
      EXPECT_NE(r.err.find("printjob: cannot make a work folder in TMPDIR"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(pptest::FileExists(dir.file("out/a.pdf")));
      if (c.mode > 0) {
        EXPECT_TRUE(fs::is_empty(tmpdir));
      }
      if (c.mode == 0) {
        EXPECT_EQ(pptest::ReadFileBytes(tmpdir), "a file");
      }
    } else {
      EXPECT_EQ(LastLine(r.out), "printjob: wrote " + dir.file("out/a.pdf")) << r.out;
      pptest::ExpectValidPdf(dir.file("out/a.pdf"));
      EXPECT_TRUE(fs::is_empty(tmpdir));
    }
  }
}

// The work folder of a run that was killed, with every file the run made there (its
// registry, the registry's lock, the printer's files), is removed by the next run. What is
// not provably such a folder stays: a folder of the user's given that name and mode (as the
// owner of a shared TMPDIR may rename any), a live run's, a folder with other files, one of
// another mode or user, a link of that name.
TEST(SharedFolders, WorkFoldersOfKilledRunsAreSweptAndLiveOnesKept) {
  jobtest::SecondUser other;
  pptest::TempDir dir;
  const std::string tmp = dir.file("tmp"), product = jobtest::MakeProduct(dir, false);
  fs::create_directories(tmp);
  const Env env = RunEnvironment(dir, tmp);

  // A run killed while it plays, its job standing between two statements; its registry is
  // the work folder's own.
  Env own_registry;
  for (const auto& entry : env)
    if (entry.first != "PP_REGISTRY_FILE") own_registry.push_back(entry);
  auto kill_a_run = [&](const std::set<std::string>& before) {
    FifoJob fifo(dir.file("fifo.job"));
    const pid_t killed = StartOwnWork(product, fifo.path(), own_registry, dir.file("killed.txt"));
    fifo.Write("printer default\n");
    std::string folder;
    EXPECT_TRUE(WaitFor([&] {
      for (const std::string& name : Names(tmp))
        if (!before.count(name) && fs::exists(tmp + "/" + name + "/printer.txt")) folder = name;
      return !folder.empty();
    }));
    kill(killed, SIGKILL);
    Wait(killed);
    for (const char* made : {"registry.txt", "registry.txt.lock", "printer.txt", "printer.dat"})
      EXPECT_TRUE(fs::exists(tmp + "/" + folder + "/" + made)) << made;
    return folder;
  };
  const std::string killed = kill_a_run({});
  // A second killed run's folder that holds a file of the user's as well.
  const std::string noted = kill_a_run({killed});
  ASSERT_FALSE(killed.empty() || noted.empty());
  std::ofstream(tmp + "/" + noted + "/notes.txt") << "the user's notes";

  auto make = [&](const std::string& name, mode_t mode, const std::vector<std::string>& files) {
    fs::create_directories(tmp + "/" + name);
    chmod((tmp + "/" + name).c_str(), mode);
    for (const std::string& file : files) std::ofstream(tmp + "/" + name + "/" + file) << "kept?";
  };
  make("printjob-Dead01", 0700, {"registry.txt", "registry.txt.Ab12Cd", "printer.txt", "printer.dat"});
  make("printjob-Live01", 0700, {"registry.txt"});
  make("printjob-Open01", 0755, {"registry.txt"});
  const pptest::TempDir elsewhere;
  std::ofstream(elsewhere.file("registry.txt")) << "where a link leads";
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (tmp + "/printjob-Link01").c_str()), 0);
  if (other.missing().empty()) {
    make("printjob-Else01", 0700, {"registry.txt"});
    other.Own(tmp + "/printjob-Else01");
    other.Own(tmp + "/printjob-Else01/registry.txt");
  }
  const int live = open((tmp + "/printjob-Live01").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);

  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  const auto r = RunOwnWork(product, job, env);
  close(live);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  pptest::ExpectValidPdf(dir.file("out/a.pdf"));
  std::set<std::string> expected = {"printjob-Dead01", "printjob-Live01", noted, "printjob-Open01",
                                    "printjob-Link01"};
  if (other.missing().empty()) expected.insert("printjob-Else01");
  EXPECT_EQ(Names(tmp), expected);
  EXPECT_EQ(Names(tmp + "/printjob-Dead01"),
            (std::set<std::string>{"registry.txt", "registry.txt.Ab12Cd", "printer.txt", "printer.dat"}));
  const std::set<std::string> kept = Names(tmp + "/" + noted);
  EXPECT_TRUE(kept.count("notes.txt"));
  for (const char* made : {"registry.txt", "registry.txt.lock", "printer.txt", "printer.dat"})
    EXPECT_FALSE(kept.count(made)) << made;
  EXPECT_EQ(Names(tmp + "/printjob-Live01"), std::set<std::string>{"registry.txt"});
  EXPECT_EQ(Names(tmp + "/printjob-Open01"), std::set<std::string>{"registry.txt"});
  EXPECT_EQ(pptest::ReadFileBytes(elsewhere.file("registry.txt")), "where a link leads");
  if (other.missing().empty()) {
    EXPECT_EQ(Names(tmp + "/printjob-Else01"), std::set<std::string>{"registry.txt"});
  }
}

// A second user renames, in a loop, every work and temporary folder of the printing user's
// jobs in a shared TMPDIR and puts a folder of their own in its place, with a registry
// naming a library folder that holds their code. Where TMPDIR is writable by them without
// the sticky bit, the run stops before anything runs. Where it is sticky but theirs (its
// owner may rename anything in it), the jobs reach their folders only through the
// descriptors held since they made them: their library is never loaded, their folders get
// nothing, and every job's PDF is whole.
TEST(SharedFolders, SwappedWorkAndTemporaryFoldersSteerNothing) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  for (const mode_t mode : {mode_t(0777), mode_t(01777)}) {
    SCOPED_TRACE(mode);
    pptest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string product = jobtest::MakeProduct(dir, false);
    // Their library lies in a folder the driver's own check would accept (root's or ours),
    // so only the held folders keep it out.
    const std::string planted = dir.file("planted") + "/";
    fs::create_directories(planted);
    PlantLibrary(planted + "liboutpicker.so");
    const std::string registry = dir.file("their-registry.txt");
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\NORVANE\\Foliant\\2.0]\n\"PdfDllPath\"=\"" << planted
                            << "\"\n\n";
    chmod(registry.c_str(), 0644);
    const std::string shared = dir.file("shared");
    fs::create_directories(shared);
    other.Own(shared);
    chmod(shared.c_str(), mode);
    // Shell built-ins only, so the loop sweeps the folder many times a second, until the
    // test makes the file that stops it.
    const std::string stop = dir.file("stop");
    const std::string script =
        "n=0\n"
        "until [ -e \"$3\" ]; do\n"
        "  for d in \"$1\"/printjob-?????? \"$1\"/printbridge-??????; do\n"
        "    [ -d \"$d\" ] && [ ! -O \"$d\" ] || continue\n"
        "    n=$((n + 1))\n"
        "    mv \"$d\" \"$1/moved-$n\" 2>/dev/null && mkdir \"$d\" && cp \"$2\" \"$d/registry.txt\"\n"
        "  done\n"
        "done\n";
    const pid_t loop = StartAs(other, script, {shared, registry, stop});
    ASSERT_GT(loop, 0);
    const std::string job = dir.file("job.job");
    std::ofstream(job) << kOnePageJob;
    Env env = RunEnvironment(dir, shared);
    env.push_back({"PP_PLANTED_MARKER", dir.file("marker")});
    int runs = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
         std::chrono::steady_clock::now() < until; ++runs) {
      fs::remove(dir.file("out/a.pdf"));
      const auto r = RunOwnWork(product, job, env);
      if (mode == 0777) {
        EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("TMPDIR"), std::string::npos) << r.err;
        break;
      }
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_EQ(LastLine(r.out), "printjob: wrote " + dir.file("out/a.pdf")) << r.out;
    }
    if (mode == 01777) pptest::ExpectValidPdf(dir.file("out/a.pdf"));
    EXPECT_FALSE(pptest::FileExists(dir.file("marker"))) << "their library ran in the job";
    std::ofstream(stop) << "stop";
    ASSERT_EQ(Wait(loop), 0);
    int moved = 0;
    for (const std::string& name : Names(shared)) {
      const std::string path = shared + "/" + name;
      if (name.rfind("moved-", 0) == 0) {
        ++moved;
        continue;
      }
      // Their folders hold what they put there, no file of the jobs, and are left to them.
      struct stat st {};
      ASSERT_EQ(lstat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, other.uid()) << name;
      if (S_ISDIR(st.st_mode)) {
        EXPECT_EQ(Names(path), std::set<std::string>{"registry.txt"}) << name;
      }
    }
    if (mode == 01777) {
      EXPECT_GT(moved, 0) << runs << " runs, no folder swapped";
    }
  }
}

// The owner of a sticky TMPDIR renames each new work folder away the moment it appears and
// puts a folder of the printing user's in its place (empty, or holding files of the names a
// run makes), again and again for a few seconds. A run never takes such a folder for its
// own: it stops or works in the folder it made, and every folder of the user's keeps its
// files, and so do those the attacker left at a work folder's name for the next run's sweep.
TEST(SharedFolders, FolderSwappedInAtTheWorkFoldersBirthIsNeverTaken) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string shared = dir.file("shared");
  fs::create_directories(shared);
  other.Own(shared);
  chmod(shared.c_str(), 01777);
  // The user's folders the attacker may move: each known by its inode.
  std::map<ino_t, bool> decoys;  // inode -> holds a printer.txt of the user's
  for (int i = 0; i < 80; ++i) {
    const std::string decoy = shared + "/decoy-" + std::to_string(i);
    fs::create_directories(decoy);
    chmod(decoy.c_str(), 0700);
    if (i % 2) std::ofstream(decoy + "/printer.txt") << "the user's printer " << i;
    struct stat st {};
    ASSERT_EQ(stat(decoy.c_str(), &st), 0);
    decoys[st.st_ino] = i % 2;
  }
  const std::string stop = dir.file("stop");
  const std::string script =
      "n=0; swapped=' '\n"
      "until [ -e \"$2\" ]; do\n"
      "  for d in \"$1\"/printjob-??????; do\n"
      "    [ -d \"$d\" ] && [ ! -O \"$d\" ] || continue\n"
      "    case \"$swapped\" in *\" $d \"*) continue ;; esac\n"
      "    for c in \"$1\"/decoy-*; do break; done\n"
      "    [ -d \"$c\" ] || continue\n"
      "    n=$((n + 1))\n"
      "    mv \"$d\" \"$1/moved-$n\" 2>/dev/null && mv \"$c\" \"$d\" 2>/dev/null && swapped=\"$swapped$d \"\n"
      "  done\n"
      "done\n";
  const pid_t loop = StartAs(other, script, {shared, stop});
  ASSERT_GT(loop, 0);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << "printer default\n";
  Env env = RunEnvironment(dir, shared);
  int runs = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
       std::chrono::steady_clock::now() < until; ++runs) {
    const auto r = RunOwnWork(product, job, env);
    // A run whose folder was swapped before it could hold it stops and says so.
    if (r.exit_code != 0) {
      EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
      EXPECT_NE(r.err.find("was replaced before it could be held"), std::string::npos) << r.err;
    }
  }
  std::ofstream(stop) << "stop";
  ASSERT_EQ(Wait(loop), 0);
  int moved = 0;
  for (const std::string& name : Names(shared)) {
    struct stat st {};
    ASSERT_EQ(lstat((shared + "/" + name).c_str(), &st), 0);
    moved += name.rfind("moved-", 0) == 0;
    const auto decoy = decoys.find(st.st_ino);
    if (decoy == decoys.end()) continue;
    if (decoy->second) {
      EXPECT_EQ(pptest::ReadFileBytes(shared + "/" + name + "/printer.txt").rfind("the user's printer ", 0), 0u)
          << name;
    }
    decoys.erase(decoy);
  }
  EXPECT_TRUE(decoys.empty()) << decoys.size() << " folders of the user's removed";
  EXPECT_GT(moved, 0) << runs << " runs, no folder swapped";
}

// Whose TMPDIR a run is given, and how the run ends: stopped (2) in another user's.
struct TmpdirOwner {
  const char* name;
  bool others;
  int exit_code;
};
constexpr TmpdirOwner kTmpdirOwners[] = {{"TMPDIR of another user", true, 2}, {"TMPDIR of the user", false, 0}};

// Where /proc shows no descriptors, the work folder could be reached only by its name. In a
// TMPDIR whose owner is another user (who may rename it) the run stops before anything is
// played, saying why; in the user's own TMPDIR it runs by the name as before.
TEST(SharedFolders, WithoutProcTheWorkFolderInAnotherUsersTemporaryFolderStopsTheRun) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  for (const TmpdirOwner& c : kTmpdirOwners) {
    SCOPED_TRACE(c.name);
    OnePageRun run;
    const pptest::TempDir& dir = run.dir;
    const std::string& tmp = run.tmp;
    if (c.others) {
      other.Own(tmp);
      chmod(tmp.c_str(), 01777);
    }
    const std::string out_file = dir.file("run.txt");
    // A mount namespace of its own in which the process's descriptors are not shown.
    const int code = Wait(StartOwnWork(run.product, run.job, run.env, out_file, [] {
      return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount("tmpfs", "/proc/self/fd", "tmpfs", 0, "size=16k") == 0;
    }));
    if (code == 125) GTEST_SKIP() << "no mount namespace here";
    const std::string out = pptest::ReadFileBytes(out_file);
    EXPECT_EQ(code, c.exit_code) << out;
    if (c.exit_code == 2) {
      EXPECT_NE(out.find("printjob: cannot make a work folder in TMPDIR (/proc is not mounted"), std::string::npos)
          << out;
      EXPECT_FALSE(pptest::FileExists(dir.file("out/a.pdf")));
    } else {
      EXPECT_EQ(LastLine(out), "printjob: wrote " + dir.file("out/a.pdf")) << out;
      pptest::ExpectValidPdf(dir.file("out/a.pdf"));
    }
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

// A TMPDIR on a file system that keeps no birth times (ramfs, in a mount namespace): where
// another user owns it, a folder made there could not be told from one of the user's put in
// its place, so the run stops before anything is played, saying why, and leaves nothing
// behind; in the user's own such TMPDIR nobody else can put a folder there and the run
// prints, leaving it empty too.
TEST(SharedFolders, TemporaryFolderWithoutBirthTimesOfAnotherUserStopsTheRunLeavingNothing) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  for (const TmpdirOwner& c : kTmpdirOwners) {
    SCOPED_TRACE(c.name);
    OnePageRun run;
    const pptest::TempDir& dir = run.dir;
    const std::string& tmp = run.tmp;
    for (const auto& [k, v] : run.env) setenv(k.c_str(), v.c_str(), 1);
    const auto r = jobtest::RunInMountNamespace("mount -t ramfs ramfs \"$1\" && chown \"$2\" \"$1\" && chmod 1777 \"$1\"",
                                                tmp, std::to_string(c.others ? other.uid() : geteuid()), run.product,
                                                run.job);
    for (const auto& [k, v] : run.env) unsetenv(k.c_str());
    if (r.exit_code == 125) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(LastLine(r.out), "left: ") << r.out;
    if (c.others) {
      EXPECT_NE(r.err.find("printjob: cannot make a work folder in TMPDIR (" + tmp +
                           "/ is another user's, and its file system keeps no birth times"),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(pptest::FileExists(dir.file("out/a.pdf")));
    } else {
      EXPECT_NE(r.out.find("printjob: wrote " + dir.file("out/a.pdf")), std::string::npos) << r.out;
      pptest::ExpectValidPdf(dir.file("out/a.pdf"));
    }
  }
}

// ---- The product folder and its libraries ----

// The product folder given to printjob, and the library folder the registry names, pass
// through another user's link that flips, for a few seconds, between the user's product
// folder and a folder of theirs holding their code. What was checked is what is loaded: the
// link is resolved once, so their code never runs, whichever way the link points when.
TEST(SharedFolders, LinkFlippedAfterTheCheckLoadsNoCodeOfTheirs) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    bool product_option;  // through --product; else through the registry's PdfDllPath
  } cases[] = {{"--product", true}, {"PdfDllPath", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string product = jobtest::MakeProduct(dir, false);
    const std::string theirs = dir.file("theirs"), links = dir.file("links"), link = links + "/product";
    fs::create_directories(theirs);
    fs::create_directories(links);
    PlantLibrary(theirs + (c.product_option ? "/libprintbridge.so" : "/liboutpicker.so"));
    for (const std::string& path : {theirs, theirs + (c.product_option ? "/libprintbridge.so" : "/liboutpicker.so"),
                                    links})
      other.Own(path);
    const std::string stop = dir.file("stop");
    const pid_t loop = StartAs(other,
                               "until [ -e \"$4\" ]; do ln -sfn \"$2\" \"$1\"; ln -sfn \"$3\" \"$1\"; done\n",
                               {link, product, theirs, stop});
    ASSERT_GT(loop, 0);
    const std::string job = dir.file("job.job");
    std::ofstream(job) << (c.product_option ? "" : "registry machine PdfDllPath " + link + "/\n") << kOnePageJob;
    Env env = RunEnvironment(dir, dir.file("tmp"));
    fs::create_directories(dir.file("tmp"));
    env.push_back({"PP_PLANTED_MARKER", dir.file("marker")});
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    int runs = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
         std::chrono::steady_clock::now() < until; ++runs) {
      pptest::RunCommand({product + "printjob", "--product", c.product_option ? link + "/" : product, job});
    }
    for (const auto& [k, v] : env) unsetenv(k.c_str());
    std::ofstream(stop) << "stop";
    ASSERT_EQ(Wait(loop), 0);
    EXPECT_FALSE(pptest::FileExists(dir.file("marker"))) << "their library ran in the job";
    EXPECT_GT(runs, 0);
  }
}


// The driver loads its libraries only from a folder that nobody but the user and root can
// change: a library folder named in the registry, or a library in it, of another user or
// writable by others (also through a folder above it, unless that folder is sticky) is
// not loaded, and the document start says why. printjob itself loads the driver from such
// a folder only. The first row shows the planted library does run where it is trusted.
TEST(SharedFolders, LibraryFolderOthersMayChangeIsNotLoaded) {
  jobtest::SecondUser other;
  // The settings files are looked for in the library folder too: where the folder, or one
  // above it, is one the gate refuses, the start names it as the settings file's refusal.
  const std::string kFolderRefused = "the settings file cannot be read: ";
  struct Case {
    const char* name;
    bool needs_other;
    std::function<void(const std::string& above, const std::string& folder)> spoil;
    bool loaded;
    std::string said = "liboutpicker.so is not loaded from FOLDER";  // FOLDER, ABOVE: the paths
  } cases[] = {
      {"a folder of the user", false, [](const std::string&, const std::string&) {}, true},
      {"a folder of another user", true, [&](const std::string&, const std::string& f) { other.Own(f); }, false,
       kFolderRefused + "FOLDER is another user's folder ("},
      {"a folder others may write", false,
       [](const std::string&, const std::string& f) { chmod(f.c_str(), 0777); }, false,
       kFolderRefused + "FOLDER is a folder other users may write in without the sticky bit"},
      {"a sticky folder others may write", false,
       [](const std::string&, const std::string& f) { chmod(f.c_str(), 01777); }, false},
      {"a library of another user", true,
       [&](const std::string&, const std::string& f) { other.Own(f + "liboutpicker.so"); }, false},
      {"a library others may write", false,
       [](const std::string&, const std::string& f) { chmod((f + "liboutpicker.so").c_str(), 0777); }, false},
      {"a folder above that others may write", false,
       [](const std::string& a, const std::string&) { chmod(a.c_str(), 0777); }, false,
       kFolderRefused + "ABOVE is a folder other users may write in without the sticky bit"},
      {"a sticky folder above that others may write", false,
       [](const std::string& a, const std::string&) { chmod(a.c_str(), 01777); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_other && !other.missing().empty()) continue;
    pptest::TempDir dir;
    const std::string product = jobtest::MakeProduct(dir, false);
    const std::string above = dir.file("above"), folder = above + "/libraries/";
    fs::create_directories(folder);
    PlantLibrary(folder + "liboutpicker.so");
    c.spoil(above, folder);
    const std::string job = dir.file("job.job");
    std::ofstream(job) << "registry machine PdfDllPath " << folder << "\n" << kOnePageJob;
    Env env = RunEnvironment(dir, dir.file("tmp"));
    fs::create_directories(dir.file("tmp"));
    env.push_back({"PP_PLANTED_MARKER", dir.file("marker")});
    const auto r = RunOwnWork(product, job, env);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
    EXPECT_EQ(pptest::FileExists(dir.file("marker")), c.loaded) << r.out;
    if (!c.loaded) {
      std::string said = c.said;
      if (const size_t at = said.find("FOLDER"); at != std::string::npos)
        said.replace(at, 6, c.said.rfind("liboutpicker", 0) == 0 ? folder : above + "/libraries");
      if (const size_t at = said.find("ABOVE"); at != std::string::npos) said.replace(at, 5, above);
      EXPECT_NE(r.out.find("DrvStartDoc -> 0 (" + said), std::string::npos) << r.out;
    }
  }
  // printjob's own product folder.
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  chmod(product.c_str(), 0777);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  fs::create_directories(dir.file("tmp"));
  const auto r = RunOwnWork(product, job, RunEnvironment(dir, dir.file("tmp")));
  EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("printjob: the driver is not loaded from"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// ---- The log folder and printjob's report ----

// In a log folder every user may write, another user's logs at the job log's names, one
// for every process id the next runs may get, claim the user's notes file as the PDF:
// printjob never names it, as it learns its PDF from the driver in its own process. The
// job logs the user's own runs write are readable by that user alone; a file at the log's
// name that no job of the user made (here one the user wrote, readable by all) is left as
// it is, and the job logs beside it.
TEST(SharedFolders, LogsPlantedInASharedLogFolderNameNoPdfOfTheirs) {
  jobtest::SecondUser other;
  OnePageRun run;
  const pptest::TempDir& dir = run.dir;
  const std::string& product = run.product;
  const std::string& job = run.job;
  const std::string log = product + "log/ZOZUVODedaved.log";
  std::ofstream(log) << "an earlier log of the user";
  chmod(log.c_str(), 0644);
  auto r = RunOwnWork(product, job, run.env);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(pptest::ReadFileBytes(log), "an earlier log of the user");
  const std::set<std::string> logs = Names(product + "log");
  ASSERT_EQ(logs.size(), 2u);
  const std::string own = product + "log/" + *std::find_if(logs.begin(), logs.end(), [](const std::string& name) {
    return name != "ZOZUVODedaved.log";
  });
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(pptest::ReadFileBytes(own).find("PDF file is in place"), std::string::npos);

  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  fs::remove(log);
  chmod((product + "log").c_str(), 01777);
  const std::string notes = dir.file("notes.txt");
  std::ofstream(notes) << "the user's notes";
  const std::string claim = "\nPDF file name is :\n" + notes + "\nProcess id is :\n";
  long next = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> next;
  for (long pid = next; pid < next + 400; ++pid) {
    for (const std::string& name :
         {std::string("ZOZUVODedaved.log"), "ZOZUVODedaved." + std::to_string(pid) + ".log"}) {
      std::ofstream(product + "log/" + name) << claim << pid << "\nPDF file is in place\n";
      other.Own(product + "log/" + name);
    }
  }
  fs::remove(dir.file("out/a.pdf"));
  r = RunOwnWork(product, job, RunEnvironment(dir, dir.file("tmp")));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(LastLine(r.out), "printjob: wrote " + dir.file("out/a.pdf")) << r.out;
  EXPECT_EQ(r.out.find(notes), std::string::npos) << r.out;
  pptest::ExpectValidPdf(dir.file("out/a.pdf"));
  EXPECT_EQ(pptest::ReadFileBytes(notes), "the user's notes");
}

// Three runs at once on one product folder, round after round: each says where its own
// PDF is, whichever run holds the shared log.
TEST(SharedFolders, ConcurrentRunsOnOneProductFolderEachReportTheirOwnPdf) {
  pptest::TempDir shared;
  const std::string product = jobtest::MakeProduct(shared, false);
  const std::string job = shared.file("job.job");
  std::ofstream(job) << kOnePageJob;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<pptest::TempDir>> dirs;
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i) {
      dirs.push_back(std::make_unique<pptest::TempDir>());
      const pptest::TempDir& dir = *dirs.back();
      fs::create_directories(dir.file("tmp"));
      children.push_back(StartOwnWork(product, job, RunEnvironment(dir, dir.file("tmp")), dir.file("run.txt")));
    }
    for (int i = 0; i < 3; ++i) {
      const pptest::TempDir& dir = *dirs[size_t(i)];
      EXPECT_EQ(Wait(children[size_t(i)]), 0) << pptest::ReadFileBytes(dir.file("run.txt"));
      EXPECT_EQ(LastLine(pptest::ReadFileBytes(dir.file("run.txt"))), "printjob: wrote " + dir.file("out/a.pdf"));
      pptest::ExpectValidPdf(dir.file("out/a.pdf"));
    }
  }
}

// ---- The output folder ----

// The output folder moved by the user while the job runs (renamed, and another folder or
// a link put at its name): the PDF goes whole into the folder the job held, and printjob
// says where it is; nothing is made at the path's new target.
TEST(SharedFolders, PdfIsReportedWhereItWentWhenTheOutputFolderMoved) {
  struct Case {
    const char* name;
    const char* replacement;  // what is put at the output folder's name: "", "folder" or "link"
  } cases[] = {
      {"renamed", ""}, {"renamed, a new folder at its name", "folder"}, {"renamed, a link at its name", "link"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string product = jobtest::MakeProduct(dir, false);
    fs::create_directories(dir.file("tmp"));
    fs::create_directories(dir.file("elsewhere"));
    FifoJob fifo(dir.file("fifo.job"));
    const pid_t run = StartOwnWork(product, fifo.path(), RunEnvironment(dir, dir.file("tmp")), dir.file("run.txt"));
    fifo.Write("printer default\nenable\nstartdoc Moved\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\n");
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& name : Names(dir.file("out")))
        if (name.rfind(".a.pdf.", 0) == 0) return true;
      return false;
    })) << pptest::ReadFileBytes(dir.file("run.txt"));
    fs::rename(dir.file("out"), dir.file("out.old"));
    if (std::string(c.replacement) == "folder") fs::create_directories(dir.file("out"));
    if (std::string(c.replacement) == "link") fs::create_directory_symlink(dir.file("elsewhere"), dir.file("out"));
    fifo.Write("sendpage\nenddoc\ndisable\n");
    fifo.Close();
    const std::string out = (Wait(run), pptest::ReadFileBytes(dir.file("run.txt")));
    EXPECT_EQ(LastLine(out), "printjob: wrote " + dir.file("out.old/a.pdf")) << out;
    pptest::ExpectValidPdf(dir.file("out.old/a.pdf"));
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
    if (std::string(c.replacement) == "folder") {
      EXPECT_TRUE(fs::is_empty(dir.file("out")));
    }
  }
}

// A temporary folder whose path is far longer than the system's old limit of 260 characters
// still takes every temporary file: the job's image is on the page.
TEST(SharedFolders, LongTemporaryFolderKeepsEveryImage) {
  pptest::TempDir dir;
  std::string tmp = dir.path();
  while (tmp.size() < 1000) tmp += "/" + std::string(120, 't');
  fs::create_directories(tmp);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  const auto r = RunOwnWork(jobtest::MakeProduct(dir, false), job, RunEnvironment(dir, tmp));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("printjob: 0 statement(s) failed"), std::string::npos) << r.out;
  pptest::ExpectValidPdf(dir.file("out/a.pdf"));
  // Inside the image (device pixels 600..760 x 2400..2496); the page around it is white.
  EXPECT_NE(jobtest::PixelAt(dir.file("out/a.pdf"), 1, 680, 2448), "FFFFFF");
  EXPECT_TRUE(fs::is_empty(tmp));
}

// A library the job would run that other users may write stops it, naming the file and why:
// one the system's loader brought in before printjob ran (found through LD_LIBRARY_PATH),
// and one of the set the driver loads from its library folder.
TEST(SharedFolders, LibraryOthersMayWriteIsNamedWithTheReason) {
  struct Case {
    const char* name;
    const char* library;
    bool by_the_loader;  // else the driver's own load
  } cases[] = {{"a library printjob links", "libengine.so", true},
               {"a library of the driver's set", "libzylbase.so", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnePageRun run;
    const pptest::TempDir& dir = run.dir;
    const std::string& product = run.product;
    const std::string libraries = dir.file("libraries") + "/", copy = libraries + c.library;
    fs::create_directories(libraries);
    fs::copy_file(std::string(PP_PRODUCT_DIR) + "/" + c.library, copy);
    chmod(copy.c_str(), 0666);
    Env& env = run.env;
    if (c.by_the_loader) {
      env.push_back({"LD_LIBRARY_PATH", libraries});
    } else {
      fs::remove(product + c.library);
      fs::copy_file(copy, product + c.library);
      chmod((product + c.library).c_str(), 0666);
    }
    const auto r = RunOwnWork(product, run.job, env);
    EXPECT_FALSE(pptest::FileExists(dir.file("out/a.pdf")));
    if (c.by_the_loader) {
      EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
      EXPECT_NE(r.err.find("printjob: the job is not played with the library " + copy + " (" + copy +
                           " may be written by other users)"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
      EXPECT_NE(r.out.find(std::string("DrvStartDoc -> 0 (") + c.library + " is not loaded from " + product + " (" +
                           product + c.library + " may be written by other users))"),
                std::string::npos)
          << r.out;
    }
  }
}

// Another user's library in the folder the user prints from, found by the system's loader
// through a relative search entry (LD_LIBRARY_PATH=.), an empty one (/opt/tools/lib:, as
// "export LD_LIBRARY_PATH=/opt/tools/lib:$LD_LIBRARY_PATH" makes it) or LD_PRELOAD, is
// judged by the file the process mapped, as any other: the job is not played with it,
// whether printjob itself loaded it or the driver's library set at the document's start.
TEST(SharedFolders, LibraryFoundThroughARelativeSearchEntryIsCheckedByItsFile) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    std::string variable, value;
    std::string library;  // copied from the system's, or the planted library
    bool by_the_driver;   // loaded with the driver's set at the document's start
  } cases[] = {
      {"LD_LIBRARY_PATH=.", "LD_LIBRARY_PATH", ".", "libz.so.1", false},
      {"an empty entry", "LD_LIBRARY_PATH", "/opt/no-such-tools/lib:", "libz.so.1", false},
      {"LD_PRELOAD of a relative name", "LD_PRELOAD", "./libplanted.so", "libplanted.so", false},
      {"a library of the driver's set", "LD_LIBRARY_PATH", ".", "libjpeg.so.62", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string product = jobtest::MakeProduct(dir, false);
    // The other user's folder, where the user prints from.
    const std::string there = fs::canonical(dir.path()).string() + "/there";
    fs::create_directories(there);
    const std::string planted = there + "/" + c.library;
    if (c.library == "libplanted.so") PlantLibrary(planted);
    else fs::copy_file("/lib/x86_64-linux-gnu/" + c.library, planted);
    for (const std::string& path : {there, planted}) other.Own(path);
    std::ofstream(dir.file("job.job")) << kOnePageJob;
    fs::create_directories(dir.file("tmp"));
    Env env = RunEnvironment(dir, dir.file("tmp"));
    env.push_back({c.variable, c.value});
    env.push_back({"PP_PLANTED_MARKER", dir.file("marker")});
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    const auto r = pptest::RunCommand({"sh", "-c", "cd \"$0\" && exec \"$@\"", there, product + "printjob",
                                       "--product", product, dir.file("job.job")});
    for (const auto& [k, v] : env) unsetenv(k.c_str());
    const std::string refusal =
        "the job is not played with the library " + planted + " (" + planted + " belongs to another user)";
    EXPECT_FALSE(pptest::FileExists(dir.file("out/a.pdf")));
    if (c.by_the_driver) {
      EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
      EXPECT_NE(r.out.find("DrvStartDoc -> 0 (" + refusal + ")"), std::string::npos) << r.out;
      EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
    } else {
      EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
      EXPECT_NE(r.err.find("printjob: " + refusal), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

// With no search variable at all, the product's programs and libraries look for theirs
// beside themselves and in the system's folders only, never in the folder the user prints
// from: another user's code planted there under the names of the libraries the job loads
// (the system's and the driver's set) is never loaded, and the job prints.
TEST(SharedFolders, ProductLoadsNothingFromTheFolderItRunsIn) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string there = fs::canonical(dir.path()).string() + "/there";
  fs::create_directories(there);
  other.Own(there);
  for (const char* name : {"libc.so.6", "libstdc++.so.6", "libz.so.1", "libjpeg.so.62", "libfreetype.so.6",
                           "libpng16.so.16", "liblcms2.so.2", "libicuuc.so.72", "libwinservices.so",
                           "libdocforge.so", "libfontwell.so"}) {
    PlantLibrary(there + "/" + name);
    other.Own(there + "/" + name);
  }
  std::ofstream(dir.file("job.job")) << kOnePageJob;
  fs::create_directories(dir.file("tmp"));
  Env env = RunEnvironment(dir, dir.file("tmp"));
  env.push_back({"PP_PLANTED_MARKER", dir.file("marker")});
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  const auto r = pptest::RunCommand({"sh", "-c", "cd \"$0\" && exec \"$@\"", there, product + "printjob",
                                     "--product", product, dir.file("job.job")});
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(pptest::FileExists(dir.file("marker")));
  EXPECT_TRUE(pptest::FileExists(dir.file("out/a.pdf"))) << r.out << r.err;
}

// The files printjob and the driver write besides the PDF follow the output path's rule: the
// automation file (PDF_INI) and the registry's lock are never written through another user's
// link in a shared sticky folder; what the link leads to stays as it was.
TEST(SharedFolders, FilesBesideThePdfFollowNoLinkOfAnotherUser) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    const char* link;  // in the shared folder
  } cases[] = {{"PDF_INI", "auto.ini"}, {"the registry's lock", "registry.txt.lock"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string shared = dir.file("shared"), target = dir.file("the-users-file");
    fs::create_directories(shared);
    chmod(shared.c_str(), 01777);
    std::ofstream(target) << "the user's file";
    const std::string link = shared + "/" + c.link;
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    other.Own(link);
    const std::string job = dir.file("job.job");
    std::ofstream(job) << "registry machine Unused value\n" << kOnePageJob;
    fs::create_directories(dir.file("tmp"));
    Env env = RunEnvironment(dir, dir.file("tmp"));
    env.push_back({"PDF_INI", shared + "/auto.ini"});
    env.push_back({"PP_REGISTRY_FILE", shared + "/registry.txt"});
    const auto r = RunOwnWork(jobtest::MakeProduct(dir, false), job, env);
    EXPECT_EQ(pptest::ReadFileBytes(target), "the user's file") << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

// A FIFO another user put at a file the run names (the automation file, the registry, the
// answers of the dialogs), which would hold the run for ever or let them read and forge what
// it writes, is refused at once, and said as what it is and whose: the run ends within
// seconds.
TEST(SharedFolders, FifoAtANamedFileIsRefusedAndSaidWithinSeconds) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    std::string variable;    // names the FIFO
    bool automated;          // else the save dialog, answered from PP_UI_ANSWERS
    int exit_code;
    std::string said;        // PATH stands for the FIFO
    std::string pdf;         // below the test's folder; empty: none is written
  } cases[] = {
      {"PDF_INI", "PDF_INI", true, 1,
       "outpicker: no report is written to PDF_INI: PATH is another user's FIFO (OTHER's, mode ", "out/a.pdf"},
      {"PP_REGISTRY_FILE", "PP_REGISTRY_FILE", true, 2,
       "registry: cannot write the registry file PATH (PATH is another user's FIFO (OTHER's, mode ", ""},
      // Without answers the unattended dialog takes the name it offers.
      {"PP_UI_ANSWERS", "PP_UI_ANSWERS", false, 0,
       "PP_UI_ANSWERS: no answers are read: PATH is another user's FIFO (OTHER's, mode ", "Documents/Shared.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string shared = dir.file("shared"), fifo = shared + "/named";
    fs::create_directories(shared);
    chmod(shared.c_str(), 01777);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    other.Own(fifo);
    std::ofstream(dir.file("job.job")) << kOnePageJob;
    fs::create_directories(dir.file("tmp"));
    Env env = RunEnvironment(dir, dir.file("tmp"));
    if (!c.automated) env = {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"TMPDIR", dir.file("tmp")},
                             {"HOME", dir.path()}, {"PP_SHELL_OPEN", "0"}};
    env.push_back({c.variable, fifo});
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    // A run held by the FIFO is ended by the timeout, with status 124.
    const std::string product = jobtest::MakeProduct(dir, false);
    const auto r = pptest::RunCommand({"timeout", "120", product + "printjob", "--product", product, dir.file("job.job")});
    for (const auto& [k, v] : env) unsetenv(k.c_str());
    std::string said = c.said;
    for (size_t at; (at = said.find("PATH")) != std::string::npos;) said.replace(at, 4, fifo);
    said.replace(said.find("OTHER"), 5, getpwuid(other.uid())->pw_name);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(said), std::string::npos) << r.out << r.err;
    if (c.pdf.empty()) {
      EXPECT_FALSE(pptest::FileExists(dir.file("out/a.pdf"))) << r.out << r.err;
    } else {
      EXPECT_EQ(LastLine(r.out), "printjob: wrote " + dir.file(c.pdf)) << r.out << r.err;
    }
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

// The automation file (PDF_INI) follows the PDF's rule: another user's file there, whatever
// its mode, is never written (they would read the job's reports and forge what is read
// back), nor is another user's link in a shared sticky folder followed; the run says so on
// a line of its own and fails, its PDF printed, and what is there stays as it was.
TEST(SharedFolders, AnotherUsersFileOrLinkAtTheAutomationFileIsNeverWrittenAndSaid) {
  jobtest::SecondUser printing, other;
  if (!printing.missing().empty()) GTEST_SKIP() << printing.missing();
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    mode_t folder_mode;
    bool link;  // else a file of the other user, mode 666
    std::string why;  // INI stands for the automation file's path, SHARED for its folder, OTHER for the other user
  } cases[] = {
      {"a file in a shared sticky folder", 01777, false,
       "INI is another user's file (OTHER's, mode 666) in a sticky folder, where this user may neither replace nor "
       "write it; choose a name of your own"},
      {"a file in a folder every user may write, not sticky", 0777, false,
       "SHARED is a folder other users may write in without the sticky bit (root's, mode 777), through which this "
       "user opens nothing: any of them may rename what is in it"},
      {"a link in a shared sticky folder", 01777, true, "INI is another user's link (OTHER's) in a shared sticky folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string product = jobtest::MakeProduct(dir, false);
    const std::string mine = dir.file("mine"), shared = dir.file("shared"), ini = shared + "/auto.ini";
    fs::create_directories(mine + "/tmp");
    fs::create_directories(mine + "/out");
    for (const std::string& path : {mine, mine + "/tmp", mine + "/out"}) printing.Own(path);
    fs::create_directories(shared);
    chmod(shared.c_str(), c.folder_mode);
    // What the other user reads and forges: their file, or the user's own file their link leads to.
    const std::string target = c.link ? mine + "/kept.ini" : ini;
    std::ofstream(target) << "[Driver]\nErrCode=0\n";
    chmod(target.c_str(), 0666);
    if (c.link) {
      printing.Own(target);
      ASSERT_EQ(symlink(target.c_str(), ini.c_str()), 0);
    }
    other.Own(ini);
    std::ofstream(dir.file("job.job")) << kOnePageJob;
    const auto r = printing.Run(mine, {product + "printjob", "--product", product, dir.file("job.job")},
                                {{"PP_REGISTRY_FILE", mine + "/registry.txt"}, {"PDF_AUTO", "1"},
                                 {"PDF_FOLDER", mine + "/out/a"}, {"PDF_COUNT", "0"}, {"PDF_INI", ini},
                                 {"TMPDIR", mine + "/tmp"}, {"PP_SHELL_OPEN", "0"}, {"HOME", mine}});
    std::string why = c.why;
    if (const size_t at = why.find("SHARED"); at != std::string::npos) why.replace(at, 6, shared);
    if (const size_t at = why.find("INI"); at != std::string::npos) why.replace(at, 3, ini);
    if (const size_t at = why.find("OTHER"); at != std::string::npos) why.replace(at, 5, getpwuid(other.uid())->pw_name);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(jobtest::CountOf(r.err, "outpicker: no report is written to PDF_INI: " + why + "\n"), 1u) << r.err;
    EXPECT_EQ(LastLine(r.out), "printjob: wrote " + mine + "/out/a.pdf") << r.out;
    pptest::ExpectValidPdf(mine + "/out/a.pdf");
    EXPECT_EQ(pptest::ReadFileBytes(target), "[Driver]\nErrCode=0\n");
  }
}

// Each failure says what happened: a full TMPDIR (a small file system of its own, filled,
// in a mount namespace), and a registry file planted by somebody else where the run's
// registry goes in a shared sticky folder, which the run may not replace.
TEST(SharedFolders, FailuresNameTheirTrueCause) {
  jobtest::SecondUser printing;
  struct Case {
    const char* name;
    bool planted;
    std::string expected;  // in what the run says
  } cases[] = {
      {"a full TMPDIR", false, "printjob: cannot make a work folder in TMPDIR ("},
      {"a planted registry file", true, "registry: cannot write the registry file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.planted && !printing.missing().empty()) continue;
    pptest::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string product = jobtest::MakeProduct(dir, false);
    const std::string job = dir.file("job.job");
    std::ofstream(job) << kOnePageJob;
    fs::create_directories(dir.file("tmp"));
    Env env = RunEnvironment(dir, dir.file("tmp"));
    pptest::CommandResult r;
    std::string expected = c.expected;
    if (c.planted) {
      // The printing user's own folders; the registry's place is a shared sticky folder.
      for (const std::string& path : {dir.file("tmp"), dir.file("out")}) printing.Own(path);
      const std::string shared = dir.file("shared"), registry = shared + "/registry.txt";
      fs::create_directories(shared);
      chmod(shared.c_str(), 01777);
      std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Elsewhere]\n";
      chmod(registry.c_str(), 0644);
      for (auto& entry : env)
        if (entry.first == "PP_REGISTRY_FILE") entry.second = registry;
      for (auto& entry : env)
        if (entry.first == "PDF_INI") entry.second = dir.file("tmp") + "/auto.ini";
      r = printing.Run(dir.path(), {product + "printjob", "--product", product, job}, env);
      expected += registry + " (" + std::strerror(EPERM) + ")";
      EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
      EXPECT_EQ(pptest::ReadFileBytes(registry), "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Elsewhere]\n");
    } else {
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      r = pptest::RunCommand({"unshare", "-m", "sh", "-c",
                              "mount -t tmpfs -o size=64k tmpfs \"$TMPDIR\" || exit 125\n"
                              "cat /dev/zero > \"$TMPDIR/fill\" 2>/dev/null\n"
                              "exec \"$0\" \"$@\"",
                              product + "printjob", "--product", product, job});
      for (const auto& [k, v] : env) unsetenv(k.c_str());
      if (r.exit_code == 125) continue;  // no mount namespace here
      EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
      EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
    }
    EXPECT_NE((r.out + r.err).find(expected), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("last error"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("is not loaded from"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(pptest::FileExists(dir.file("out/a.pdf")));
  }
}

// An output path the PDF library refuses gives the document start's failure with the
// reason, where the thread's last error said nothing.
TEST(SharedFolders, RefusedOutputPathSaysWhy) {
  struct Case {
    const char* name;
    std::string folder;  // PDF_FOLDER below the test's folder
    std::string reason;  // below the test's folder where it names a path
  } cases[] = {
      {"a folder that does not exist", "missing/a", "the folder DIR/missing does not exist"},
      {"a file where a folder is", "file/a", "DIR/file is not a folder"},
      {"a folder at the output path", "taken", "DIR/taken.pdf is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    std::ofstream(dir.file("file")) << "a file";
    fs::create_directories(dir.file("taken.pdf"));
    fs::create_directories(dir.file("tmp"));
    const std::string job = dir.file("job.job");
    std::ofstream(job) << kOnePageJob;
    Env env = RunEnvironment(dir, dir.file("tmp"));
    env.push_back({"PDF_FOLDER", dir.file(c.folder)});
    const auto r = RunOwnWork(jobtest::MakeProduct(dir, false), job, env);
    std::string reason = c.reason;
    reason.replace(reason.find("DIR"), 3, dir.path());
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("DrvStartDoc -> 0 (the PDF cannot be made at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(reason + ")"), std::string::npos) << r.out;
    EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
  }
}


// ---- Files named while the job runs: one gate for all of them ----

// The printing user's run, with a folder of their own (mine/: TMPDIR, out/, registry,
// answers) beside the folders the test shares with another user. Every run is held to two
// minutes, so a run that waits on a FIFO shows as status 124.
struct UsersOwnRun {
  pptest::TempDir dir;
  std::string product, mine;
  explicit UsersOwnRun(const jobtest::SecondUser& printing) {
    chmod(dir.path().c_str(), 0755);
    product = jobtest::MakeProduct(dir, false);
    mine = dir.file("mine");
    fs::create_directories(mine + "/tmp");
    fs::create_directories(mine + "/out");
    for (const std::string& path : {mine, mine + "/tmp", mine + "/out", product + "log"}) printing.Own(path);
  }
  // A folder of the test's, with `mode`, owned by `owner` (root when null).
  std::string Shared(mode_t mode, const jobtest::SecondUser* owner = nullptr) const {
    const std::string shared = dir.file("shared");
    fs::create_directories(shared);
    chmod(shared.c_str(), mode);
    if (owner) owner->Own(shared);
    return shared;
  }
  // The automated run of `job_text` to mine/out/a.pdf; `env` and `args` added.
  pptest::CommandResult Run(const jobtest::SecondUser& printing, const std::string& job_text, const Env& env = {},
                            const std::vector<std::string>& args = {}) const {
    const std::string job = mine + "/job.job";
    std::ofstream(job) << job_text;
    printing.Own(job);
    Env all = {{"PP_REGISTRY_FILE", mine + "/registry.txt"}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", mine + "/out/a"},
               {"PDF_COUNT", "0"}, {"PDF_INI", mine + "/auto.ini"}, {"TMPDIR", mine + "/tmp"},
               {"PP_SHELL_OPEN", "0"}, {"HOME", mine}};
    for (const auto& entry : env) {
      auto at = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == entry.first; });
      if (at != all.end()) at->second = entry.second;
      else all.push_back(entry);
    }
    std::vector<std::string> argv = {"timeout", "120", product + "printjob", "--product", product};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(job);
    return printing.Run(mine, argv, all);
  }
};

// `text` with SHARED_DIR, PATH, OTHER and MINE replaced by the folder of the path at fault,
// that path, the other user's name and the printing user's folder.
std::string Said(std::string text, const std::string& path, const jobtest::SecondUser& other, const std::string& mine) {
  for (const auto& [word, value] :
       {std::pair<std::string, std::string>{"SHARED_DIR", path.substr(0, path.rfind('/'))}, {"PATH", path},
        {"OTHER", getpwuid(other.uid())->pw_name}, {"MINE", mine}})
    for (size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), value);
  return text;
}

// A folder on the way to the output path that another user may move or swap is refused
// before anything is made, named with its owner and mode: one another user made first in a
// shared sticky folder (the user's script runs `mkdir -p shared/reports` and finds theirs),
// one of theirs everybody may write (they could move it into a folder of theirs and put a
// file of their own at the PDF's old path), and one of root's everybody may write that is
// not sticky. Nothing is made in any of them.
TEST(SharedFolders, OutputFolderAnotherUserMadeFirstIsRefusedNamingIt) {
  jobtest::SecondUser printing, owner;
  if (!printing.missing().empty()) GTEST_SKIP() << printing.missing();
  if (!owner.missing().empty()) GTEST_SKIP() << owner.missing();
  struct Case {
    const char* name;
    mode_t mode;
    bool theirs;
    std::string said;
  } cases[] = {
      {"theirs, made first in a shared sticky folder", 0755, true,
       "PATH is another user's folder (OTHER's, mode 755), through which this user opens nothing"},
      {"theirs, everybody may write", 0777, true, "PATH is another user's folder (OTHER's, mode 777)"},
      {"root's, everybody may write, not sticky", 0777, false,
       "PATH is a folder other users may write in without the sticky bit (root's, mode 777)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UsersOwnRun run(printing);
    const std::string reports = run.Shared(01777) + "/reports";
    fs::create_directories(reports);
    if (c.theirs) owner.Own(reports);
    chmod(reports.c_str(), c.mode);
    const auto r = run.Run(printing, kOnePageJob, {{"PDF_FOLDER", reports + "/b"}});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("DrvStartDoc -> 0 (the PDF cannot be made at " + reports + "/b.pdf: " +
                         Said(c.said, reports, owner, run.mine)),
              std::string::npos)
        << r.out;
    EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
    EXPECT_TRUE(fs::is_empty(reports));
  }
}

// The job file is opened as every file a job names: another user's job file in a folder
// other users may write in (anybody may have put it there) is refused with its name, owner
// and mode, and nothing is played; the user's own job file there plays.
TEST(SharedFolders, AnotherUsersJobFileWhereOthersMayWriteIsRefused) {
  jobtest::SecondUser printing, other;
  if (!printing.missing().empty()) GTEST_SKIP() << printing.missing();
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  const UsersOwnRun run(printing);
  const std::string shared = run.Shared(01777), theirs = shared + "/theirs.job", own = shared + "/own.job";
  for (const auto& [path, user] : {std::pair{theirs, &other}, std::pair{own, &printing}}) {
    std::ofstream(path) << kOnePageJob;
    chmod(path.c_str(), 0644);
    user->Own(path);
  }
  const Env env = {{"PP_REGISTRY_FILE", run.mine + "/registry.txt"}, {"PDF_AUTO", "1"},
                   {"PDF_FOLDER", run.mine + "/out/a"}, {"PDF_COUNT", "0"}, {"TMPDIR", run.mine + "/tmp"},
                   {"PP_SHELL_OPEN", "0"}, {"HOME", run.mine}};
  const auto refused = printing.Run(run.mine, {"timeout", "120", run.product + "printjob", "--product", run.product, theirs}, env);
  EXPECT_EQ(refused.exit_code, 2) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("printjob: cannot open " + theirs + ": " +
                             Said("PATH is another user's file (OTHER's, mode 644) in a folder other users may write in",
                                  theirs, other, run.mine)),
            std::string::npos)
      << refused.out << refused.err;
  EXPECT_FALSE(pptest::FileExists(run.mine + "/out/a.pdf"));
  const auto played = printing.Run(run.mine, {"timeout", "120", run.product + "printjob", "--product", run.product, own}, env);
  EXPECT_EQ(played.exit_code, 0) << played.out;
  pptest::ExpectValidPdf(run.mine + "/out/a.pdf");
}

// Another user's entry at a name the run writes (the output path, PDF_INI, a raster page
// of --raster) is refused at once and said as what it is: their link is followed in no
// folder (it would reach the user's own files outside it), a folder everybody may write that
// is not sticky is refused as a whole, named with its owner and mode, and their FIFO or
// folder is named as a FIFO or a folder. The user's file their link points at stays as it
// was.
TEST(SharedFolders, AnotherUsersEntryAtANameTheRunWritesIsRefusedAsWhatItIs) {
  jobtest::SecondUser printing, other;
  if (!printing.missing().empty()) GTEST_SKIP() << printing.missing();
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  enum Where { kOutput, kAutomation, kRaster };
  struct Case {
    const char* name;
    Where where;
    mode_t folder_mode;
    mode_t entry;  // S_IFLNK (to MINE/keep.txt), S_IFIFO or S_IFDIR
    std::string said;
  } cases[] = {
      {"the output path: a link in a folder everybody may write", kOutput, 0777, S_IFLNK,
       "DrvStartDoc -> 0 (the PDF cannot be made at PATH: SHARED_DIR is a folder other users may write in without "
       "the sticky bit (root's, mode 777)"},
      {"PDF_INI: a link in a folder everybody may write", kAutomation, 0777, S_IFLNK,
       "outpicker: no report is written to PDF_INI: SHARED_DIR is a folder other users may write in without the "
       "sticky bit (root's, mode 777)"},
      {"a raster page: a link in a folder everybody may write", kRaster, 0777, S_IFLNK,
       "the raster page is not written: SHARED_DIR is a folder other users may write in without the sticky bit "
       "(root's, mode 777)"},
      {"a raster page: a link in a shared sticky folder", kRaster, 01777, S_IFLNK,
       "the raster page is not written: PATH is another user's link (OTHER's) in a shared sticky folder"},
      {"the output path: a FIFO in a shared sticky folder", kOutput, 01777, S_IFIFO,
       "PATH is another user's FIFO (OTHER's, mode 666) in a sticky folder"},
      {"the output path: a folder in a shared sticky folder", kOutput, 01777, S_IFDIR,
       "PATH is another user's folder (OTHER's, mode 777) in a sticky folder"},
      {"PDF_INI: a FIFO in a shared sticky folder", kAutomation, 01777, S_IFIFO,
       "outpicker: no report is written to PDF_INI: PATH is another user's FIFO (OTHER's, mode 666) in a sticky "
       "folder"},
      {"a raster page: a FIFO in a shared sticky folder", kRaster, 01777, S_IFIFO,
       "the raster page is not written: PATH is another user's FIFO (OTHER's, mode 666) in a sticky folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsersOwnRun run(printing);
    const std::string shared = run.Shared(c.folder_mode), keep = run.mine + "/keep.txt";
    std::ofstream(keep) << "the user's own file";
    printing.Own(keep);
    const std::string at = shared + (c.where == kOutput ? "/a.pdf" : c.where == kAutomation ? "/auto.ini" : "/page-1.ppm");
    if (c.entry == S_IFLNK) ASSERT_EQ(symlink(keep.c_str(), at.c_str()), 0);
    if (c.entry == S_IFIFO) ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
    if (c.entry == S_IFDIR) ASSERT_EQ(mkdir(at.c_str(), 0777), 0);
    chmod(at.c_str(), c.entry == S_IFDIR ? 0777 : 0666);
    other.Own(at);
    Env env;
    std::vector<std::string> args;
    if (c.where == kOutput) env = {{"PDF_FOLDER", shared + "/a"}};
    if (c.where == kAutomation) env = {{"PDF_INI", at}};
    if (c.where == kRaster) args = {"--raster", shared};
    const auto r = run.Run(printing, kOnePageJob, env, args);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(Said(c.said, at, other, run.mine)), std::string::npos) << r.out << r.err;
    EXPECT_EQ(LastLine(r.out), c.where == kOutput ? "printjob: no PDF written" : "printjob: wrote " + run.mine + "/out/a.pdf")
        << r.out;
    EXPECT_EQ(pptest::ReadFileBytes(keep), "the user's own file");
    struct stat st {};
    ASSERT_EQ(lstat(at.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.entry);
    EXPECT_EQ(st.st_uid, other.uid());
  }
}

// Another user's file at a name the run reads, in a folder other users may write (their
// answers file, whose `path` line would send the user's PDF into a folder of theirs; a font
// the job names), is never read, and a FIFO at a font file or their link to the run's
// standard input at a bitmap never holds the run: each is refused within seconds, said as
// what it is, and the job prints without it.
TEST(SharedFolders, AnotherUsersFileOrAFifoAtANameTheRunReadsIsNeverTaken) {
  jobtest::SecondUser printing, other;
  if (!printing.missing().empty()) GTEST_SKIP() << printing.missing();
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  enum What { kAnswers, kFont, kBitmap };
  struct Case {
    const char* name;
    What what;
    mode_t folder_mode;
    mode_t entry;     // S_IFREG or S_IFIFO
    bool others;      // the entry is the other user's, else the printing user's
    std::string said;
  } cases[] = {
      {"another user's answers file in a shared sticky folder", kAnswers, 01777, S_IFREG, true,
       "PP_UI_ANSWERS: no answers are read: PATH is another user's file (OTHER's, mode 644) in a folder other users "
       "may write in, which this user never reads"},
      {"another user's font in a folder everybody may write", kFont, 0777, S_IFREG, true,
       "the font file is not used: SHARED_DIR is a folder other users may write in without the sticky bit (root's, "
       "mode 777)"},
      {"another user's FIFO at a font file", kFont, 01777, S_IFIFO, true,
       "the font file is not used: PATH is another user's FIFO (OTHER's, mode 644) in a folder other users may "
       "write in"},
      {"the user's own FIFO at a font file", kFont, 0755, S_IFIFO, false,
       "the font file is not used: PATH is a FIFO, not a file"},
      {"another user's FIFO at a bitmap the job names", kBitmap, 01777, S_IFIFO, true,
       "cannot read PATH is another user's FIFO (OTHER's, mode 644) in a folder other users may write in"},
      {"another user's bitmap in a folder everybody may write", kBitmap, 0777, S_IFREG, true,
       "cannot read SHARED_DIR is a folder other users may write in without the sticky bit (root's, mode 777)"},
      {"another user's link to standard input at a bitmap", kBitmap, 01777, S_IFLNK, true,
       "cannot read PATH is another user's link (OTHER's) in a shared sticky folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsersOwnRun run(printing);
    const std::string shared = run.Shared(c.folder_mode, c.others ? nullptr : &printing);
    const std::string at = shared + (c.what == kAnswers ? "/answers.txt" : c.what == kFont ? "/face.ttf" : "/logo.bmp");
    if (c.entry == S_IFIFO) ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    else if (c.entry == S_IFLNK) ASSERT_EQ(symlink("/proc/self/fd/0", at.c_str()), 0);
    else if (c.what == kFont) fs::copy_file(font, at);
    else if (c.what == kBitmap) fs::copy_file(pptest::SourcePath("samples/raster/photo24.bmp"), at);
    else std::ofstream(at) << "path " << shared << "/theirs.pdf\n";
    if (c.entry != S_IFLNK) chmod(at.c_str(), 0644);
    (c.others ? other : printing).Own(at);
    Env env;
    std::string job = kOnePageJob;
    if (c.what == kAnswers) env = {{"PDF_AUTO", "0"}, {"PP_UI_ANSWERS", at}};
    if (c.what == kFont) job.insert(job.find("sendpage"), "font " + at + " 100\ntext 600 3000 Invoice\n");
    if (c.what == kBitmap) job.insert(job.find("sendpage"), "bitmap " + at + " 300 300 460 396\n");
    const auto r = run.Run(printing, job, env);
    EXPECT_NE(r.exit_code, 124) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(Said(c.said, at, other, run.mine)), std::string::npos) << r.out << r.err;
    const std::string pdf = c.what == kAnswers ? run.mine + "/Documents/Shared.pdf" : run.mine + "/out/a.pdf";
    EXPECT_EQ(LastLine(r.out), "printjob: wrote " + pdf) << r.out << r.err;
    pptest::ExpectValidPdf(pdf);
    EXPECT_FALSE(pptest::FileExists(shared + "/theirs.pdf"));
  }
}

// A PDF that replaces another user's file is the printing user's, with their umask (077
// here): it never passes on the owner or the mode of the file it replaced, which would let
// that user read or rewrite it. Root included; and root, which owns the shared sticky
// folders (as /tmp), takes no other user's file there at all, as the kernel's protected rule
// would refuse it. A user's own sticky drop folder lets them replace what others put there.
TEST(SharedFolders, ReplacedFileOfAnotherUserPassesNothingOnAndRootTakesNoneInASharedStickyFolder) {
  jobtest::SecondUser printing, other;
  if (!printing.missing().empty()) GTEST_SKIP() << printing.missing();
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    bool root;            // root prints, else the printing user
    mode_t folder_mode;
    bool folder_printers;  // the folder is the printing user's, else root's
    bool placed;
  } cases[] = {
      {"root, in a folder of its own", true, 0755, false, true},
      {"root, in a shared sticky folder of its own", true, 01777, false, false},
      {"a user, in a sticky drop folder of their own", false, 01777, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsersOwnRun run(printing);
    const std::string shared = run.Shared(c.folder_mode, c.folder_printers ? &printing : nullptr);
    const std::string pdf = shared + "/a.pdf";
    std::ofstream(pdf) << "their file";
    chmod(pdf.c_str(), 0666);
    other.Own(pdf);
    pptest::CommandResult r;
    // Only the run is under umask 077: the product and the job stay readable to the user.
    const mode_t mask = umask(077);
    if (c.root) {
      // Root's run, with its own TMPDIR and log folder.
      const std::string job = run.dir.file("job.job");
      std::ofstream(job) << kOnePageJob;
      fs::create_directories(run.dir.file("tmp"));
      ASSERT_EQ(chown((run.product + "log").c_str(), 0, 0), 0);
      Env env = RunEnvironment(run.dir, run.dir.file("tmp"));
      env.push_back({"PDF_FOLDER", shared + "/a"});
      r = RunOwnWork(run.product, job, env);
    } else {
      r = run.Run(printing, kOnePageJob, {{"PDF_FOLDER", shared + "/a"}});
    }
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(pdf.c_str(), &st), 0);
    if (c.placed) {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_EQ(LastLine(r.out), "printjob: wrote " + pdf + " (an earlier file of that name was replaced)") << r.out;
      pptest::ExpectValidPdf(pdf);
      EXPECT_EQ(st.st_uid, c.root ? 0 : printing.uid());
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
      EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
      EXPECT_NE(r.out.find(pdf + " is another user's file (" + getpwuid(other.uid())->pw_name +
                           "'s, mode 666) in a sticky folder"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
      EXPECT_EQ(pptest::ReadFileBytes(pdf), "their file");
      EXPECT_EQ(st.st_uid, other.uid());
    }
  }
}

}  // namespace
