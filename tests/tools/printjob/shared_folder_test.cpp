// Folders other users share with the printing user: TMPDIR, the product folder, its log
// folder and the output folder. Nothing another user can change steers a job: no library,
// registry, work file, log or report of theirs is loaded, read or believed.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Runs printjob of `product` on `job` without --work, so that it makes its own work folder
// in TMPDIR; `env` is added to ours for the run.
pptest::CommandResult RunOwnWork(const std::string& product, const std::string& job, const Env& env) {
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  pptest::CommandResult r = pptest::RunCommand({product + "printjob", "--product", product, job});
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  return r;
}

// Starts the same run in a process of its own, its output going to `out_file`.
pid_t StartOwnWork(const std::string& product, const std::string& job, const Env& env, const std::string& out_file) {
  const pid_t child = fork();
  if (child != 0) return child;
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

// The work folder of a run that was killed is removed by the next run, as is any folder of
// that kind of this user that no live run holds; what is not such a folder stays: a live
// run's, a folder with other files, one of another mode or user, a link of that name.
TEST(SharedFolders, WorkFoldersOfKilledRunsAreSweptAndLiveOnesKept) {
  jobtest::SecondUser other;
  pptest::TempDir dir;
  const std::string tmp = dir.file("tmp"), product = jobtest::MakeProduct(dir, false);
  fs::create_directories(tmp);
  const Env env = RunEnvironment(dir, tmp);

  // A run killed while it plays, its job standing between two statements.
  FifoJob fifo(dir.file("fifo.job"));
  const pid_t killed = StartOwnWork(product, fifo.path(), env, dir.file("killed.txt"));
  fifo.Write("printer default\n");
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& name : Names(tmp))
      if (name.rfind("printjob-", 0) == 0 && fs::exists(tmp + "/" + name + "/printer.txt")) return true;
    return false;
  }));
  kill(killed, SIGKILL);
  Wait(killed);
  fifo.Close();
  const std::set<std::string> left_by_kill = Names(tmp);
  ASSERT_EQ(left_by_kill.size(), 1u);

  auto make = [&](const std::string& name, mode_t mode, const std::vector<std::string>& files) {
    fs::create_directories(tmp + "/" + name);
    chmod((tmp + "/" + name).c_str(), mode);
    for (const std::string& file : files) std::ofstream(tmp + "/" + name + "/" + file) << "kept?";
  };
  make("printjob-Dead01", 0700, {"registry.txt", "registry.txt.Ab12Cd", "printer.txt", "printer.dat"});
  make("printjob-Live01", 0700, {"registry.txt"});
  make("printjob-Note01", 0700, {"registry.txt", "notes.txt"});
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
  std::set<std::string> expected = {"printjob-Live01", "printjob-Note01", "printjob-Open01", "printjob-Link01"};
  if (other.missing().empty()) expected.insert("printjob-Else01");
  EXPECT_EQ(Names(tmp), expected);
  EXPECT_EQ(Names(tmp + "/printjob-Note01"), std::set<std::string>{"notes.txt"});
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

// ---- The product folder and its libraries ----

// The driver loads its libraries only from a folder that nobody but the user and root can
// change: a library folder named in the registry, or a library in it, of another user or
// writable by others (also through a folder above it, unless that folder is sticky) is
// not loaded, and the document start says why. printjob itself loads the driver from such
// a folder only. The first row shows the planted library does run where it is trusted.
TEST(SharedFolders, LibraryFolderOthersMayChangeIsNotLoaded) {
  jobtest::SecondUser other;
  struct Case {
    const char* name;
    bool needs_other;
    std::function<void(const std::string& above, const std::string& folder)> spoil;
    bool loaded;
  } cases[] = {
      {"a folder of the user", false, [](const std::string&, const std::string&) {}, true},
      {"a folder of another user", true, [&](const std::string&, const std::string& f) { other.Own(f); }, false},
      {"a folder others may write", false,
       [](const std::string&, const std::string& f) { chmod(f.c_str(), 0777); }, false},
      {"a sticky folder others may write", false,
       [](const std::string&, const std::string& f) { chmod(f.c_str(), 01777); }, false},
      {"a library of another user", true,
       [&](const std::string&, const std::string& f) { other.Own(f + "liboutpicker.so"); }, false},
      {"a library others may write", false,
       [](const std::string&, const std::string& f) { chmod((f + "liboutpicker.so").c_str(), 0777); }, false},
      {"a folder above that others may write", false,
       [](const std::string& a, const std::string&) { chmod(a.c_str(), 0777); }, false},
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
      EXPECT_NE(r.out.find("DrvStartDoc -> 0 (liboutpicker.so is not loaded from " + folder), std::string::npos)
          << r.out;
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
// job logs the user's own runs write are readable by that user alone.
TEST(SharedFolders, LogsPlantedInASharedLogFolderNameNoPdfOfTheirs) {
  jobtest::SecondUser other;
  pptest::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  fs::create_directories(dir.file("tmp"));
  const std::string log = product + "log/ZOZUVODedaved.log";
  std::ofstream(log) << "an earlier log of the user";
  chmod(log.c_str(), 0644);
  auto r = RunOwnWork(product, job, RunEnvironment(dir, dir.file("tmp")));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(pptest::ReadFileBytes(log).find("PDF file is in place"), std::string::npos);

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

}  // namespace
