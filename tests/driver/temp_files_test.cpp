// The driver's temporary files: "PD<hex>.tmp" names in a private folder of the process
// inside TMPDIR, which no other user can name a file in, and which a sweep removes whole
// only once the process that made it is gone.
#include "temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "win/private_folder.h"

namespace fs = std::filesystem;

namespace {

// TMPDIR set to a folder of the test while it lives.
struct TemporaryFolder {
  pptest::TempDir dir;
  std::string saved;
  bool had = false;
  TemporaryFolder() {
    if (const char* old = std::getenv("TMPDIR")) {
      saved = old;
      had = true;
    }
    setenv("TMPDIR", dir.path().c_str(), 1);
  }
  ~TemporaryFolder() {
    if (had) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    return names;
  }
};

// A new temporary file holding `text`, its path; empty when none could be made.
std::string MakeFileHolding(const std::string& text = "") {
  std::string path;
  std::FILE* file = printbridge::MakeTempFile(path);
  if (!file) return "";
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written ? path : "";
}

// Runs `body` in a child process that then ends without removing anything, as a killed job.
void InChildThatIsKilled(const std::function<void()>& body) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// More files than the process could hold locks on are all kept while the job that made
// them lives: another job's sweep leaves its folder alone. They are in one private folder.
TEST(DriverTempFiles, ManyFilesOfALiveJobSurviveAnotherJobsSweep) {
  TemporaryFolder tmp;
  printbridge::TempFileSet files;
  std::vector<std::string> paths;
  for (int i = 0; i < 700; ++i) {
    const std::string path = MakeFileHolding();
    ASSERT_FALSE(path.empty());
    files.Add(path);
    paths.push_back(path);
  }
  const std::set<std::string> names = tmp.Names();
  ASSERT_EQ(names.size(), 1u);
  const std::string folder = tmp.dir.file(*names.begin());
  EXPECT_EQ(names.begin()->rfind("printbridge-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Named through the folder's held descriptor, so the path reaches that folder whatever its name.
  for (const std::string& path : paths) EXPECT_TRUE(fs::equivalent(fs::path(path).parent_path(), folder)) << path;
  InChildThatIsKilled([] { printbridge::RemoveAbandonedTempFiles(); });
  for (const std::string& path : paths) EXPECT_TRUE(fs::exists(path)) << path;
  files.RemoveAll();
  // Only the mark of the folder's birth is left while its process lives.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{win::PrivateFolder::kMark});
}

// A folder put at the private folder's name after it was made (by whoever may rename in
// TMPDIR) gets none of the job's files: they go on into the folder the process made, which
// it reaches through the descriptor it holds, under whatever name.
TEST(DriverTempFiles, FolderSwappedInAtThePrivateFoldersNameGetsNothing) {
  TemporaryFolder tmp;
  printbridge::TempFileSet files;
  const std::string first = MakeFileHolding("first");
  ASSERT_FALSE(first.empty());
  files.Add(first);
  const std::set<std::string> names = tmp.Names();
  ASSERT_EQ(names.size(), 1u);
  const std::string made = tmp.dir.file(*names.begin()), moved = tmp.dir.file("moved");
  fs::rename(made, moved);
  fs::create_directories(made);
  const std::string second = MakeFileHolding("bitmap bytes");
  ASSERT_FALSE(second.empty());
  files.Add(second);
  EXPECT_TRUE(fs::is_empty(made));
  EXPECT_EQ(pptest::ReadFileBytes(moved + "/" + fs::path(second).filename().string()), "bitmap bytes");
  // Read back through the folder held too, never from the folder now at its name.
  std::ofstream(made + "/" + fs::path(first).filename().string()) << "planted";
  std::FILE* read = printbridge::OpenTempFile(first);
  ASSERT_NE(read, nullptr);
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, read), 5u);
  std::fclose(read);
  EXPECT_STREQ(text, "first");
  fs::remove(made + "/" + fs::path(first).filename().string());
  EXPECT_EQ(tmp.Names(), (std::set<std::string>{names.begin()->c_str(), "moved"}));
  files.RemoveAll();
  // The folder keeps only the mark of its birth while its process lives.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(moved)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{win::PrivateFolder::kMark});
}

// The folder of a job that is gone is removed with its files by the next sweep; what is not
// provably such a folder of this user stays: a link of that name, a folder of the user's
// that only has the name and mode (the owner of a shared TMPDIR may rename any folder to
// it), and a folder with a file of another name keeps that file.
TEST(DriverTempFiles, FolderOfAJobThatIsGoneIsSweptWhole) {
  const pptest::TempDir elsewhere;  // made before TMPDIR changes, outside it
  TemporaryFolder tmp;
  InChildThatIsKilled([] {
    for (int i = 0; i < 3; ++i)
      if (MakeFileHolding().empty()) _exit(1);
  });
  InChildThatIsKilled([&] {
    const std::string path = MakeFileHolding();
    if (path.empty()) _exit(1);
    std::ofstream(fs::path(path).parent_path() / "notes.txt") << "not a temporary file's name";
  });
  std::ofstream(elsewhere.file("PD1.tmp")) << "a file a link leads to";
  ASSERT_EQ(symlink(elsewhere.path().c_str(), tmp.dir.file("printbridge-Link01").c_str()), 0);
  const std::string renamed = tmp.dir.file("printbridge-Mine01");
  fs::create_directories(renamed);
  chmod(renamed.c_str(), 0700);
  std::ofstream(renamed + "/PD1.tmp") << "a file of the user's";
  ASSERT_EQ(tmp.Names().size(), 4u);
  printbridge::RemoveAbandonedTempFiles();
  const std::set<std::string> left = tmp.Names();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_TRUE(left.count("printbridge-Link01"));
  EXPECT_EQ(pptest::ReadFileBytes(renamed + "/PD1.tmp"), "a file of the user's");
  for (const std::string& name : left) {
    if (name == "printbridge-Link01" || name == "printbridge-Mine01") continue;
    std::set<std::string> inside;
    for (const auto& entry : fs::directory_iterator(tmp.dir.file(name))) inside.insert(entry.path().filename().string());
    EXPECT_EQ(inside, (std::set<std::string>{"notes.txt", win::PrivateFolder::kMark}));
  }
  EXPECT_EQ(pptest::ReadFileBytes(elsewhere.file("PD1.tmp")), "a file a link leads to");
}

}  // namespace
