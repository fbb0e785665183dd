// One installation for every user of a machine: settings files the printing user cannot
// read stop the job, each user keeps one job log in the shared log folder, a job that
// cannot log says so, and an automated run says what its variables did not do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "second_user.h"
#include "settings_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kOnePageJob =
    "printer default\nenable\nstartdoc Letter\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\n"
    "sendpage\nenddoc\ndisable\n";

std::string LastLine(const std::string& out) {
  const std::vector<std::string> lines = jobtest::Lines(out);
  return lines.empty() ? "" : lines.back();
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string UserName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry ? entry->pw_name : std::to_string(uid);
}

// The product folder as printjob is given it, without the trailing separator.
std::string Folder(const std::string& product) { return product.substr(0, product.size() - 1); }

// A folder of the second user's own (home, work folder, TMPDIR), in a test folder every
// user may pass through.
struct UserHome {
  std::string path;
  UserHome(const pptest::TempDir& dir, const jobtest::SecondUser& user) : path(dir.file("home")) {
    chmod(dir.path().c_str(), 0755);
    for (const std::string& folder : {path, path + "/work", path + "/tmp", path + "/out"}) {
      fs::create_directories(folder);
      user.Own(folder);
    }
  }
  Env Automated() const {
    return {{"PP_REGISTRY_FILE", path + "/registry.txt"}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", path + "/out/a"},
            {"PDF_COUNT", "0"}, {"PDF_INI", path + "/auto.ini"}, {"TMPDIR", path + "/tmp"},
            {"PP_SHELL_OPEN", "0"}, {"HOME", path}};
  }
};

// Runs printjob of `product` on `job` as the second user.
pptest::CommandResult RunAs(const jobtest::SecondUser& user, const UserHome& home, const std::string& product,
                            const std::string& job) {
  return user.Run(home.path, {product + "printjob", "--product", Folder(product), "--work", home.path + "/work", job},
                  home.Automated());
}

// Runs printjob as this user with `env` set and the names in `unset` unset for the run.
pptest::CommandResult RunWith(const std::string& product, const std::string& job, const Env& env,
                              const std::vector<std::string>& unset = {}) {
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  for (const std::string& name : unset) unsetenv(name.c_str());
  pptest::CommandResult r = pptest::RunCommand({product + "printjob", "--product", Folder(product), job});
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  return r;
}

// An encrypting settings file (an owner password and the flag) in the product's Settings.
void WriteEncryptingSettings(const std::string& path) {
  drivertest::CurrentSettingsWriter w;
  w.Int(0x008, 1);
  w.Text(0x0E0, u"owner-secret");
  w.Int(0x0E8, 1);
  drivertest::WriteFile(path, w.Bytes());
}

// ---- Settings files ----

// A settings file that is there but that the printing user cannot read, or a name the job
// gives that is in neither settings folder, stops the document before any file is named,
// with the file and what to change or where it was looked for; it is never printed without
// the encryption it asks for. The same file readable by all encrypts the document.
TEST(SharedInstall, SettingsFileTheUserCannotReadStopsTheJobBeforeAnyPdf) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    mode_t file_mode, folder_mode;
    std::string reason;  // "" for a readable file; PRODUCT stands for the product folder
    const char* named = "enc.set";  // the name the job gives
  } cases[] = {
      {"a file of mode 600", 0600, 0755,
       "PRODUCTSettings/enc.set cannot be read by this user (mode 600, owner root); an administrator makes it "
       "readable by all (mode 644)"},
      {"a Settings folder of mode 700", 0644, 0700,
       "the folder PRODUCTSettings cannot be entered by this user, so its settings file enc.set cannot be read"},
      {"a name that differs in case", 0644, 0755,
       "there is no settings file Enc.set in PRODUCTSettings/ or PRODUCTCustomSettings/ (names are case-sensitive)",
       "Enc.set"},
      {"a file readable by all", 0644, 0755, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string product = jobtest::MakeProduct(dir, false);
    UserHome home(dir, other);
    fs::create_directories(product + "Settings");
    WriteEncryptingSettings(product + "Settings/enc.set");
    chmod((product + "Settings/enc.set").c_str(), c.file_mode);
    chmod((product + "Settings").c_str(), c.folder_mode);
    chmod((product + "log").c_str(), 01777);
    const std::string job = dir.file("job.job");
    std::ofstream(job) << "settings " << c.named << "\n" << kOnePageJob;
    const auto r = RunAs(other, home, product, job);
    const std::string pdf = home.path + "/out/a.pdf";
    const std::string ini = pptest::ReadFileBytes(home.path + "/auto.ini");
    if (c.reason.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      ASSERT_TRUE(pptest::FileExists(pdf)) << r.out;
      pptest::ExpectValidPdf(pdf);
      EXPECT_EQ(pptest::RunCommand({"qpdf", "--show-encryption", pdf}).out.find("File is not encrypted"),
                std::string::npos);
      continue;
    }
    std::string reason = c.reason;
    for (size_t at; (at = reason.find("PRODUCT")) != std::string::npos;) reason.replace(at, 7, product);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("DrvStartDoc -> 0 (the settings file cannot be read: " + reason), std::string::npos)
        << r.out;
    EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
    EXPECT_TRUE(fs::is_empty(home.path + "/out"));
    EXPECT_NE(ini.find("ErrCode=5006\nErrInfo=read settings file: " + reason), std::string::npos) << ini;
    EXPECT_EQ(ini.find("GetFile="), std::string::npos) << ini;
  }
}

// The administrator's guide's settings file with passwords, given to one group (mode 640): a member's job
// writes a PDF that opens with the user password and may be printed and copied; another
// user's job stops before any file is named, saying the file is the group's.
TEST(SharedInstall, SettingsFileOfOneGroupServesItsMembersOnly) {
  jobtest::SecondUser member, outsider;
  if (!member.missing().empty()) GTEST_SKIP() << member.missing();
  if (!outsider.missing().empty()) GTEST_SKIP() << outsider.missing();
  const std::string readme = pptest::ReadFileBytes(pptest::SourcePath("ADMINISTRATION.md"));
  const size_t writes = readme.find("open(\"secret.set\"");
  ASSERT_NE(writes, std::string::npos);
  const size_t start = readme.rfind("```sh\n", writes) + 6, end = readme.find("```", writes);
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  fs::create_directories(product + "Settings");
  chmod((product + "log").c_str(), 01777);
  const auto made = pptest::RunCommand({"sh", "-c", "cd \"$0\" && " + readme.substr(start, end - start), product + "Settings"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string settings = product + "Settings/secret.set";
  ASSERT_EQ(chown(settings.c_str(), 0, member.gid()), 0);
  ASSERT_EQ(chmod(settings.c_str(), 0640), 0);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << "settings secret.set\n" << kOnePageJob;
  UserHome home(dir, member);

  const auto printed = RunAs(member, home, product, job);
  const std::string pdf = home.path + "/out/a.pdf";
  EXPECT_EQ(printed.exit_code, 0) << printed.out << printed.err;
  ASSERT_TRUE(pptest::FileExists(pdf)) << printed.out;
  const std::string encryption =
      pptest::RunCommand({"qpdf", "--password=open-sesame", "--show-encryption", pdf}).out;
  for (const char* line : {"User password = open-sesame", "extract for accessibility: allowed",
                           "extract for any purpose: allowed", "print low resolution: allowed",
                           "print high resolution: allowed", "modify other: not allowed"})
    EXPECT_NE(encryption.find(line), std::string::npos) << line << "\n" << encryption;
  EXPECT_NE(pptest::RunCommand({"qpdf", "--check", pdf}).exit_code, 0);  // not without the password

  pptest::TempDir outside_dir;
  UserHome outside(outside_dir, outsider);
  const auto refused = RunAs(outsider, outside, product, job);
  EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
  const passwd* owner = getpwuid(0);
  const group* members = getgrgid(member.gid());
  ASSERT_TRUE(owner && members);
  EXPECT_NE(refused.out.find("DrvStartDoc -> 0 (the settings file cannot be read: " + settings +
                             " cannot be read by this user (mode 640, owner " + owner->pw_name + ", group " +
                             members->gr_name + "): only members of the group " + members->gr_name +
                             " may print with it)"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(LastLine(refused.out), "printjob: no PDF written") << refused.out;
  EXPECT_TRUE(fs::is_empty(outside.path + "/out"));
}

// ---- The job log ----

// In a log folder every user may write (mode 1777), each user's jobs keep one log of that
// user's own, replaced by the user's next job; a job beside a live one of the same user
// logs under its process id, and the user's next job removes that and the user's other
// earlier logs its jobs made (a killed job's), never another user's file, nor a file no job
// of the user provably made (an earlier version's log, which bears no mark).
TEST(SharedInstall, EachUserKeepsOneLogInASharedLogFolder) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string log = product + "log/";
  chmod(log.c_str(), 01777);
  UserHome home(dir, other);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  const std::string mine = "ZOZUVODedaved." + UserName(geteuid()) + ".log";
  const std::string theirs = "ZOZUVODedaved." + UserName(other.uid()) + ".log";
  const std::string theirs_killed = theirs.substr(0, theirs.size() - 4) + ".4243.log";
  fs::create_directories(dir.file("tmp"));
  const Env env = {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", dir.file("a")},
                   {"PDF_COUNT", "0"}, {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}};

  // Leftovers of the other user: the log of a job of theirs that ran beside another and was
  // killed, and a log of an earlier version, which no job of theirs can prove it made.
  auto r = RunAs(other, home, product, job);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  fs::rename(log + theirs, log + theirs_killed);
  std::ofstream(log + "ZOZUVODedaved.4242.log") << "an earlier version's log";
  chmod((log + "ZOZUVODedaved.4242.log").c_str(), 0600);
  other.Own(log + "ZOZUVODedaved.4242.log");
  // This user's log, held by a live job of theirs.
  r = RunWith(product, job, env);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string held_text = pptest::ReadFileBytes(log + mine);
  const int held = open((log + mine).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  r = RunWith(product, job, env);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  close(held);
  EXPECT_EQ(pptest::ReadFileBytes(log + mine), held_text);
  std::string beside;
  for (const std::string& name : Names(log))
    if (name != mine && name.rfind(mine.substr(0, mine.size() - 4) + ".", 0) == 0) beside = name;
  ASSERT_FALSE(beside.empty());
  EXPECT_NE(pptest::ReadFileBytes(log + beside).find("PDF file is in place"), std::string::npos);

  // Two jobs of each user, one after the other.
  for (int round = 0; round < 2; ++round) {
    r = RunWith(product, job, env);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    r = RunAs(other, home, product, job);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("no job log"), std::string::npos) << r.out;
  }
  EXPECT_EQ(Names(log), (std::set<std::string>{mine, theirs, "ZOZUVODedaved.4242.log"}));
  EXPECT_EQ(pptest::ReadFileBytes(log + "ZOZUVODedaved.4242.log"), "an earlier version's log");
  struct stat st {};
  ASSERT_EQ(stat((log + theirs).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other.uid());
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(pptest::ReadFileBytes(log + mine).find("PDF file is in place"), std::string::npos);
}

// A job that cannot write its log (a log folder only root may write, as an install that
// leaves it so) says once a run where the log would have gone and why, and prints its PDF.
TEST(SharedInstall, JobThatCannotLogSaysOnceWhereAndWhy) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  chmod((product + "log").c_str(), 0755);
  UserHome home(dir, other);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob << "enable\nstartdoc Second\nstartpage\nrect 0 0 9 9\nsendpage\nenddoc\n";
  const auto r = RunAs(other, home, product, job);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string line = "printjob: no job log: " + product + "log/ZOZUVODedaved.log cannot be written: the folder " +
                           product + "log cannot be written by this user (a shared installation makes it mode 1777)\n";
  EXPECT_EQ(jobtest::CountOf(r.out, "no job log"), 1u) << r.out;
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  // Both documents went to the one name: the second replaced the first.
  EXPECT_EQ(LastLine(r.out), "printjob: wrote " + home.path + "/out/a.pdf (an earlier file of that name was replaced)")
      << r.out;
  pptest::ExpectValidPdf(home.path + "/out/a.pdf");
  EXPECT_TRUE(fs::is_empty(product + "log"));
}

// Another user who may rename in a folder holding files of the printing user's (a shared
// reports folder) moves them into the shared log folder under every name the user's jobs
// log to, or make their logs under, and keeps each open. Each stays the user's file as it
// was, at its name: no job truncates, writes, takes or removes it, as none bears the mark a
// job's log is born with; the jobs log beside them and print.
TEST(SharedInstall, UsersFileMovedIntoTheLogFolderIsNeitherTakenNorRemoved) {
  jobtest::SecondUser victim;
  if (!victim.missing().empty()) GTEST_SKIP() << victim.missing();
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string log = product + "log/";
  chmod(log.c_str(), 01777);
  UserHome home(dir, victim);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  const std::string user = "ZOZUVODedaved." + UserName(victim.uid());
  const std::string reports = dir.file("reports");
  fs::create_directories(reports);
  chmod(reports.c_str(), 0777);
  struct Moved {
    std::string name, text;
    mode_t mode;
    int held = -1;  // the mover's descriptor, kept open
  };
  std::vector<Moved> moved = {
      {user + ".log", "the user's report at the user's log", 0600},
      {user + ".31337.log", "the user's report at a process's log", 0644},
      {user + ".new-Ab12Cd", "the user's report at a new log's name", 0600},
      {"ZOZUVODedaved.log", "the user's report at the folder's one log", 0664},
      {"ZOZUVODedaved.4242.log", "the user's report at its process's log", 0600},
  };
  for (Moved& m : moved) {
    SCOPED_TRACE(m.name);
    const std::string file = reports + "/" + std::to_string(&m - moved.data());
    std::ofstream(file) << m.text;
    chmod(file.c_str(), m.mode);
    victim.Own(file);
    m.held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(m.held, 0);
    fs::rename(file, log + m.name);
  }
  for (int round = 0; round < 2; ++round) {
    const auto r = RunAs(victim, home, product, job);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The second round's document takes the place of the first's, and says so.
    EXPECT_EQ(LastLine(r.out), "printjob: wrote " + home.path + "/out/a.pdf" +
                                   (round ? " (an earlier file of that name was replaced)" : ""))
        << r.out;
    EXPECT_EQ(r.out.find("no job log"), std::string::npos) << r.out;
  }
  pptest::ExpectValidPdf(home.path + "/out/a.pdf");
  for (const Moved& m : moved) {
    SCOPED_TRACE(m.name);
    struct stat held {}, named {};
    ASSERT_EQ(fstat(m.held, &held), 0);
    ASSERT_EQ(lstat((log + m.name).c_str(), &named), 0);
    EXPECT_EQ(held.st_ino, named.st_ino);
    EXPECT_EQ(held.st_mode & 0777, m.mode);
    std::string text(4096, '\0');
    text.resize(size_t(std::max<ssize_t>(0, pread(m.held, text.data(), text.size(), 0))));
    EXPECT_EQ(text, m.text);
    close(m.held);
  }
  // Beside them the user's jobs keep one log of their own, readable by the user alone.
  std::set<std::string> logs = Names(log);
  for (const Moved& m : moved) logs.erase(m.name);
  ASSERT_EQ(logs.size(), 1u);
  struct stat st {};
  ASSERT_EQ(stat((log + *logs.begin()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(pptest::ReadFileBytes(log + *logs.begin()).find("PDF file is in place"), std::string::npos);
}

// A log folder whose file system another user has filled through the shared folder itself:
// the job says in its line that it has no log and why, leaves no empty log, and prints.
TEST(SharedInstall, FullLogFolderIsSaidAndLeavesNoEmptyLog) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  fs::create_directories(dir.file("tmp"));
  const Env env = {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", dir.file("a")},
                   {"PDF_COUNT", "0"}, {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}};
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  // A small file system of its own at log/, in a mount namespace, filled by the other user.
  const auto r = jobtest::RunInMountNamespace(
      "mount -t tmpfs -o size=64k,mode=1777 tmpfs \"$1\" || exit\n"
      "setpriv --reuid=\"$2\" --regid=\"$2\" --clear-groups sh -c 'cat /dev/zero > \"$0/fill\"' \"$1\" 2>/dev/null\n"
      "true",
      product + "log", std::to_string(other.uid()), product, job);
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  if (r.exit_code == 125) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("printjob: no job log: " + product + "log/ZOZUVODedaved." + UserName(geteuid()) +
                       ".log cannot be written: " + std::strerror(ENOSPC) + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("printjob: wrote " + dir.file("a.pdf")), std::string::npos) << r.out;
  EXPECT_EQ(LastLine(r.out), "left: fill ") << r.out;
  pptest::ExpectValidPdf(dir.file("a.pdf"));
}

// ---- Automated runs ----

// An automation variable set but not used, or not a number, is said on a line of its own
// and reported to the automation file; a count that names no file fails the document
// with that reason rather than as a cancelled dialog.
TEST(SharedInstall, AutomatedRunSaysWhatItsVariablesDidNotDo) {
  struct Case {
    const char* name;
    Env env;
    std::vector<std::string> unset;
    std::string line;  // said on standard error after "outpicker: "
    std::string pdf;   // below the test's folder, "" for none
    std::string ini;   // what the automation file holds at the end
  } cases[] = {
      {"PDF_FOLDER without PDF_COUNT", {}, {"PDF_COUNT"},
       "PDF_FOLDER is set but not used: PDF_COUNT is not set, so the save dialog chooses the file",
       "docs/Letter.pdf", "ErrCode=5004"},
      {"PDF_COUNT of letters", {{"PDF_COUNT", "abc"}}, {}, "PDF_COUNT=\"abc\" is not a number: taken as 0",
       "wanted.pdf", "GetFile=0"},
      {"PDF_COUNT empty", {{"PDF_COUNT", ""}}, {}, "PDF_COUNT=\"\" is not a number: taken as 0", "wanted.pdf",
       "GetFile=0"},
      {"PDF_COUNT with a letter after it", {{"PDF_COUNT", "2x"}}, {}, "PDF_COUNT=\"2x\" is not a number: taken as 2",
       "wanted_002.pdf", "GetFile=0"},
      {"PDF_COUNT below 0", {{"PDF_COUNT", "-3"}}, {}, "PDF_COUNT=-3 is below 0, so no file is named", "",
       "ErrCode=4003\nErrInfo=PDF_COUNT=-3 is below 0, so no file is named"},
      {"PDF_SAVEAS with PDF_FOLDER", {{"PDF_SAVEAS", "1"}}, {},
       "PDF_FOLDER is set but not used: PDF_SAVEAS asks for the save dialog", "docs/Letter.pdf", "ErrCode=5004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string product = jobtest::MakeProduct(dir, false);
    const std::string job = dir.file("job.job");
    std::ofstream(job) << kOnePageJob;
    fs::create_directories(dir.file("tmp"));
    Env env = {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"},
               {"PDF_FOLDER", dir.file("wanted")}, {"PDF_COUNT", "0"}, {"PDF_INI", dir.file("auto.ini")},
               {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}, {"PP_DOCUMENTS_DIR", dir.file("docs")}};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const auto r = RunWith(product, job, env, c.unset);
    const std::string ini = pptest::ReadFileBytes(dir.file("auto.ini"));
    EXPECT_EQ(jobtest::CountOf(r.err, "outpicker: " + c.line + "\n"), 1u) << r.err;
    EXPECT_NE(ini.find(c.ini), std::string::npos) << ini;
    if (c.pdf.empty()) {
      EXPECT_EQ(r.exit_code, 1) << r.out;
      EXPECT_NE(r.out.find("DrvStartDoc -> 0 (" + c.line + ")"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("save cancelled"), std::string::npos) << r.out;
      EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
      continue;
    }
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(LastLine(r.out), "printjob: wrote " + dir.file(c.pdf)) << r.out;
    pptest::ExpectValidPdf(dir.file(c.pdf));
  }
}

// PDF_COUNT numbers the documents of one run only: a second run with the same variables
// writes the same name again, and its last line says that an earlier file was replaced; a
// name no file had is said as written alone.
TEST(SharedInstall, RunThatReplacesAnEarlierFileSaysSo) {
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  fs::create_directories(dir.file("tmp"));
  struct Run {
    const char* count;
    const char* file;
    bool replaced;
  } runs[] = {{"1", "alice-report_001.pdf", false}, {"1", "alice-report_001.pdf", true},
              {"2", "alice-report_002.pdf", false}};
  for (const Run& run : runs) {
    SCOPED_TRACE(std::string(run.file) + (run.replaced ? ", again" : ""));
    const auto r = RunWith(product, job,
                           {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"},
                            {"PDF_FOLDER", dir.file("alice-report")}, {"PDF_COUNT", run.count},
                            {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(LastLine(r.out), "printjob: wrote " + dir.file(run.file) +
                                   (run.replaced ? " (an earlier file of that name was replaced)" : ""))
        << r.out;
    pptest::ExpectValidPdf(dir.file(run.file));
  }
}

// The README's recipe for the names of automated runs gives each run a name of its own:
// two runs started together, in one second as a script or two users' timers start them,
// write two PDFs, and neither says it replaced a file.
TEST(SharedInstall, ReadmeRecipeGivesTwoRunsStartedTogetherTwoPdfs) {
  const std::string readme = pptest::ReadFileBytes(pptest::SourcePath("README.md"));
  const std::string recipe_start = "    PDF_AUTO=1 PDF_FOLDER=/srv/reports/";
  const size_t at = readme.find(recipe_start);
  ASSERT_NE(at, std::string::npos) << "the README holds no recipe for automated names";
  std::string recipe = readme.substr(at + 4, readme.find('\n', at) - at - 4);
  const std::string call = "printjob report.job";
  ASSERT_NE(recipe.find(call), std::string::npos) << recipe;
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  std::ofstream(dir.file("report.job")) << kOnePageJob;
  fs::create_directories(dir.file("reports"));
  fs::create_directories(dir.file("tmp"));
  recipe.replace(recipe.find("/srv/reports"), 12, dir.file("reports"));
  recipe.replace(recipe.find(call), call.size(),
                 "\"" + product + "printjob\" --product \"" + Folder(product) + "\" \"" + dir.file("report.job") + "\"");
  const Env env = {{"USER", "alice"}, {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}};
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  const auto r = pptest::RunCommand(
      {"sh", "-c", "(" + recipe + ") >\"$0/one.out\" & (" + recipe + ") >\"$0/two.out\" & wait", dir.path()});
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::vector<std::string> written;
  for (const char* out : {"one.out", "two.out"}) {
    const std::string said = pptest::ReadFileBytes(dir.file(out));
    EXPECT_EQ(said.find("replaced"), std::string::npos) << said;
    const std::string last = LastLine(said);
    ASSERT_EQ(last.rfind("printjob: wrote ", 0), 0u) << said;
    written.push_back(last.substr(16));
  }
  EXPECT_NE(written[0], written[1]);
  const std::set<std::string> names = Names(dir.file("reports"));
  EXPECT_EQ(names.size(), 2u);
  for (const std::string& pdf : written) {
    EXPECT_EQ(pdf.rfind(dir.file("reports/alice-"), 0), 0u) << pdf;
    pptest::ExpectValidPdf(pdf);
  }
}

// A document the PDF library cannot open reports to the automation file the recorded
// text with the reason the terminal shows after it.
TEST(SharedInstall, AutomationFileCarriesTheReasonAfterTheRecordedText) {
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << kOnePageJob;
  fs::create_directories(dir.file("tmp"));
  const auto r = RunWith(product, job,
                         {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"},
                          {"PDF_FOLDER", dir.file("missing/a")}, {"PDF_COUNT", "0"}, {"PDF_INI", dir.file("auto.ini")},
                          {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}});
  const std::string reason =
      "the PDF cannot be made at " + dir.file("missing/a.pdf") + ": the folder " + dir.file("missing") + " does not exist";
  EXPECT_NE(r.out.find("DrvStartDoc -> 0 (" + reason + ")"), std::string::npos) << r.out;
  const std::string ini = pptest::ReadFileBytes(dir.file("auto.ini"));
  EXPECT_NE(ini.find("ErrCode=3001\nErrInfo=Error occured when trying OpenPdf: " + reason + "\n"), std::string::npos)
      << ini;
}

// ---- Reasons ----

// A document the printing user cannot make says what stands in the way, on the start that
// fails and on every hook after it, never the engine's bare last error; the message box
// keeps its fixed text first; the automation file ends with the recorded text and the
// reason after it. The reason says what to do: choose a name of one's own, make one's own
// read-only file writable, or, where HOME is missing, name another place.
TEST(SharedInstall, RefusedDocumentSaysWhatStandsInTheWay) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    bool automated;     // else the save dialog, unattended, with HOME below a folder the user cannot write
    bool own_file;      // the file at the path is the printing user's, read-only
    mode_t shared_mode;  // of the folder the file is in, root's
    std::string pdf;    // {dir} stands for the test's folder
    std::string why;
  } cases[] = {
      {"another user's file in a folder of theirs every user may write", true, false, 0777, "{dir}/shared/a.pdf",
       "{dir}/shared is a folder other users may write in without the sticky bit (root's, mode 777), through which "
       "this user opens nothing: any of them may rename what is in it"},
      {"another user's file in a folder of theirs", true, false, 0755, "{dir}/shared/a.pdf",
       "{dir}/shared/a.pdf is another user's file (root's, mode 644), which this user may not replace; choose a "
       "name of your own"},
      {"the user's own read-only file", true, true, 01777, "{dir}/shared/a.pdf",
       "{dir}/shared/a.pdf is read-only (mode 444): make it writable (chmod u+w {dir}/shared/a.pdf) or choose another "
       "name"},
      {"a HOME that does not exist", false, false, 0777, "{dir}/nohome/Documents/Letter.pdf",
       "the folder {dir}/nohome/Documents does not exist and cannot be made: HOME ({dir}/nohome) does not exist; set "
       "PP_DOCUMENTS_DIR to the folder the save dialog should offer, or name the file with PDF_AUTO=1, PDF_FOLDER "
       "and PDF_COUNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string product = jobtest::MakeProduct(dir, false);
    UserHome home(dir, other);
    fs::create_directories(dir.file("shared"));
    chmod(dir.file("shared").c_str(), c.shared_mode);
    std::ofstream(dir.file("shared/a.pdf")) << "root's document";
    chmod(dir.file("shared/a.pdf").c_str(), c.own_file ? 0444 : 0644);
    if (c.own_file) other.Own(dir.file("shared/a.pdf"));
    const std::string job = dir.file("job.job");
    std::ofstream(job) << "printer default\nenable\nstartdoc Letter\nstartpage\n"
                          "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 100\ntext 600 900 Dear reader,\n"
                          "sendpage\nenddoc\ndisable\n";
    Env env = home.Automated();
    env.push_back({"PDF_FOLDER", dir.file("shared/a")});
    if (!c.automated) env = {{"PP_REGISTRY_FILE", home.path + "/registry.txt"}, {"TMPDIR", home.path + "/tmp"},
                             {"PP_SHELL_OPEN", "0"}, {"HOME", dir.file("nohome")}};
    const auto r = other.Run(home.path, {product + "printjob", "--product", Folder(product), "--work",
                                         home.path + "/work", job}, env);
    std::string pdf = c.pdf, why = c.why;
    pdf.replace(pdf.find("{dir}"), 5, dir.path());
    for (size_t at; (at = why.find("{dir}")) != std::string::npos;) why.replace(at, 5, dir.path());
    const std::string reason = "the PDF cannot be made at " + pdf + ": " + why;
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("DrvStartDoc -> 0 (" + reason + ")"), std::string::npos) << r.out;
    // The hooks that fail after the refused start are counted, not said again.
    EXPECT_EQ(r.out.find("DrvTextOut"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("later statement(s) of the document that failed at line 3 failed too"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("last error"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cancelled"), std::string::npos) << r.out;
    EXPECT_EQ(LastLine(r.out), "printjob: no PDF written") << r.out;
    EXPECT_EQ(pptest::ReadFileBytes(dir.file("shared/a.pdf")), "root's document");
    if (c.automated) {
      const std::string ini = pptest::ReadFileBytes(home.path + "/auto.ini");
      EXPECT_NE(ini.find("ErrInfo=Error occured when trying OpenPdf: " + reason + "\n"), std::string::npos) << ini;
    } else {
      EXPECT_NE(r.err.find("[message box] Save as PDF file: The precees can't use the file , another process is "
                           "using it.\n\n" + pdf + "\n" + why + "\n"),
                std::string::npos)
          << r.err;
    }
  }
}

// A disk that fills up as the document is finished gives the system's reason on the
// document end's line, in the automation file and in the job log, after the operation
// that failed; no PDF is written and nothing is left on the disk, a file system of 4 KiB of
// the run's own.
TEST(SharedInstall, FullDiskAtTheDocumentsEndSaysWhy) {
  if (geteuid() != 0 || !pptest::HaveProgram("unshare")) GTEST_SKIP() << "needs root and unshare to mount a small disk";
  pptest::TempDir dir;
  const std::string product = jobtest::MakeProduct(dir, false);
  const std::string full = dir.file("full");
  fs::create_directories(full);
  fs::create_directories(dir.file("tmp"));
  const std::string job = dir.file("job.job");
  // The text's font is written as the document ends, which fills the disk then.
  std::ofstream(job) << "printer default\nenable\nstartdoc Report\nstartpage\n"
                        "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 100\n"
                        "text 600 900 The quick brown fox jumps over the lazy dog, 0123456789\n"
                        "sendpage\nenddoc\ndisable\n";
  const Env env = {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", full + "/report"},
                   {"PDF_COUNT", "0"}, {"PDF_INI", dir.file("auto.ini")}, {"TMPDIR", dir.file("tmp")},
                   {"PP_SHELL_OPEN", "0"}};
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  const auto r = jobtest::RunInMountNamespace("mount -t tmpfs -o size=4k tmpfs \"$1\"", full, "", product, job);
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  if (r.exit_code == 125) GTEST_SKIP() << "no file system can be mounted here: " << r.err;
  const std::string why = "Error occured when trying ClosePdf: the PDF cannot be written to " + full +
                          "/report.pdf: No space left on device";
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("DrvEndDoc -> 0 (" + why + ")\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("printjob: no PDF written\nleft: \n"), std::string::npos) << r.out;
  EXPECT_NE(pptest::ReadFileBytes(dir.file("auto.ini")).find("ErrCode=3003\nErrInfo=" + why + "\n"), std::string::npos);
  EXPECT_NE(pptest::ReadFileBytes(product + "log/ZOZUVODedaved.log").find(why + "\nErrorCode =  3003"),
            std::string::npos);
}

// ---- The uninstall ----

// Another user's files in the shared log folder, which the installing user may not remove
// (here root's folder there, as files made there during the removal would be), never stop
// the uninstall half-way: every other file and folder of the installation goes, what stays
// is named with its owner and mode, and the uninstall keeps itself and its records, so that
// it removes the rest once run again.
TEST(SharedInstall, UninstallFinishesWhatItCanAndNamesWhatAnotherUserLeft) {
  jobtest::SecondUser installer;
  if (!installer.missing().empty()) GTEST_SKIP() << installer.missing();
  pptest::TempDir dir;
  chmod(dir.path().c_str(), 01777);  // where the installing user made the prefix
  const std::string prefix = dir.file("prefix"), product = prefix + "/lib/pdfprinter";
  const std::vector<std::string> files = {"bin/printjob", "lib/pdfprinter/libdocforge2.so",
                                          "lib/pdfprinter/Settings/office.ini", "share/doc/pdfprinter/README.md"};
  fs::create_directories(product + "/log");
  for (const std::string& file : files) {
    fs::create_directories(fs::path(prefix + "/" + file).parent_path());
    std::ofstream(prefix + "/" + file) << file;
  }
  fs::copy_file(PP_UNINSTALL_SCRIPT, product + "/uninstall");
  chmod((product + "/uninstall").c_str(), 0755);
  std::ofstream(product + "/installed-files.txt") << "bin/printjob\nlib/pdfprinter/libdocforge2.so\n"
                                                     "lib/pdfprinter/uninstall\nshare/doc/pdfprinter/README.md\n";
  std::ofstream(product + "/installed-folders.txt")
      << ".\nbin\nlib\nlib/pdfprinter\nlib/pdfprinter/log\nshare\nshare/doc\nshare/doc/pdfprinter\n";
  std::ofstream(product + "/log/ZOZUVODedaved.log") << "the installing user's log";
  installer.Own(prefix);
  for (const auto& entry : fs::recursive_directory_iterator(prefix)) installer.Own(entry.path().string());
  chmod((product + "/log").c_str(), 01777);
  const std::string theirs = product + "/log/theirs";
  ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0755), 0);
  std::ofstream(theirs + "/held.log") << "another user's log";
  ASSERT_EQ(chmod((theirs + "/held.log").c_str(), 0644), 0);

  pptest::CommandResult r = installer.Run(dir.path(), {product + "/uninstall"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("uninstall: cannot remove " + product + "/log: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  " + theirs + "/held.log (" + UserName(geteuid()) + "'s, mode 644)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(product + "/uninstall stays: run it again"), std::string::npos) << r.err;
  for (const std::string& gone : {"bin", "share", "lib/pdfprinter/libdocforge2.so", "lib/pdfprinter/Settings",
                                  "lib/pdfprinter/log/ZOZUVODedaved.log"})
    EXPECT_FALSE(fs::exists(prefix + "/" + gone)) << gone;
  EXPECT_EQ(Names(product), (std::set<std::string>{"installed-files.txt", "installed-folders.txt", "log", "uninstall"}));

  fs::remove_all(theirs);
  r = installer.Run(dir.path(), {product + "/uninstall"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(jobtest::Lines(r.out), std::vector<std::string>{"uninstall: pdfprinter removed from " + prefix});
  EXPECT_FALSE(fs::exists(prefix));
}

}  // namespace
