// Where a document is written: a new file beside the output path that takes the path's
// place only when the document is finished, so that a failed, unfinished or killed
// document never changes what was at the path.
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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/output_file.h"
#include "docforge.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Opens a document at `path` and writes one finished page; null when a call failed.
PL_HANDLE OpenWithOnePage(const std::string& path) {
  PL_HANDLE doc = nullptr;
  if (pl_Initial(&doc, nullptr) != 0 || pl_OpenPdf(doc, path.c_str(), 0, 200, 200) != 0 ||
      pl_CreatePage(doc) != 0 || pl_ClosePage(doc, 0) != 0) {
    pl_Finish(&doc);
    return nullptr;
  }
  return doc;
}

// Writes a finished one-page document at `path`.
void WriteDocument(const std::string& path) {
  PL_HANDLE doc = OpenWithOnePage(path);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
}

// A process that opens a document at `path`, writes a page and is killed before the
// document ends; what a job killed midway leaves.
void KilledWhileWriting(const std::string& path) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (OpenWithOnePage(path)) raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// What a child process reports: each failing call's code and message, in order, from the
// first failure on.
struct ChildReport {
  std::string text;
  bool ended = false;  // the child ended normally
};

// Runs `body` in a child process, which has one thread and so may enter a mount namespace
// or take another user's identity; gives what `body` returns. `between`, when given, runs
// in this process while the child waits after `body`'s call of its `pause` argument.
ChildReport InChild(const std::function<std::string(const std::function<void()>& pause)>& body,
                    const std::function<void()>& between = nullptr) {
  int report[2], go_on[2], paused[2];
  if (pipe(report) != 0 || pipe(go_on) != 0 || pipe(paused) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    const std::string text = body([&] {
      char c = 0;
      (void)!write(paused[1], "p", 1);
      (void)!read(go_on[0], &c, 1);
    });
    (void)!write(report[1], text.data(), text.size());
    _exit(0);
  }
  for (int fd : {report[1], go_on[0], paused[1]}) close(fd);
  char c = 0;
  if (between && read(paused[0], &c, 1) == 1) between();
  (void)!write(go_on[1], "g", 1);
  ChildReport out;
  char buffer[4096];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) out.text.append(buffer, size_t(n));
  for (int fd : {report[0], go_on[1], paused[0]}) close(fd);
  int status = 0;
  out.ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

// A message as UTF-8, for the paths in it.
std::string Utf8(const char16_t* text) {
  std::string out;
  for (const char16_t* c = text; c && *c; ++c) {
    if (*c < 0x80) out += char(*c);
    else if (*c < 0x800) out += {char(0xC0 | (*c >> 6)), char(0x80 | (*c & 0x3F))};
    else out += {char(0xE0 | (*c >> 12)), char(0x80 | ((*c >> 6) & 0x3F)), char(0x80 | (*c & 0x3F))};
  }
  return out;
}

// A user's login name, or the id where the system knows none.
std::string NameOf(uid_t user) {
  const passwd* entry = getpwuid(user);
  return entry && entry->pw_name && *entry->pw_name ? entry->pw_name : std::to_string(user);
}

// A failing call's line in a child's report: its code and its message as UTF-8.
std::string Failure(PL_HANDLE doc, int code) {
  std::string line = std::to_string(code) + " ";
  for (char16_t c : std::u16string(pl_GetErrorMessage(doc))) line += c < 0x80 ? char(c) : '?';
  return line + "\n";
}

// A document that cannot be written to its end says why in the 3003 message of the call
// that met the failure and of pl_ClosePdf, after the file's name: a full disk with the
// system's text, a name that another user's file took in a sticky folder while the
// document was written with the folder's rule. Nothing of the document is left, and the
// other user's file stays as it was.
TEST(OutputFile, DocumentThatCannotBeWrittenToItsEndSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system and to act as another user";
  pptest::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string full = dir.file("full"), shared = dir.file("shared");
  ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const uid_t writer = 65533, stranger = 65534;

  // A page a call writes, in a file system of 4 KiB: the disk is full after a few.
  const ChildReport disk = InChild([&](const std::function<void()>&) -> std::string {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k") != 0)
      return "no file system of its own\n";
    PL_HANDLE doc = nullptr;
    std::string said;
    pl_Initial(&doc, nullptr);
    int rc = pl_OpenPdf(doc, (full + "/report.pdf").c_str(), 0, 200, 200);
    for (int page = 0; rc == 0 && page < 400; ++page) {
      rc = pl_CreatePage(doc);
      if (rc == 0) rc = pl_ClosePage(doc, 0);
    }
    if (rc != 0) said += Failure(doc, rc);
    if (int closed = pl_ClosePdf(doc)) said += Failure(doc, closed);
    pl_Finish(&doc);
    std::error_code ignored;
    return said + (fs::is_empty(full, ignored) ? "" : "something was left\n");
  });
  const std::string no_space = "File Write Error\nFile name is : " + full + "/report.pdf\nNo space left on device";
  EXPECT_TRUE(disk.ended);
  // The close gives the counted failure's message and says that no file was written.
  const std::string not_written =
      "\nno file was written: this failure, the first counted against the document, spoils it (anything "
      "already at the output path stays as it was)\n";
  EXPECT_EQ(disk.text, "3003 " + no_space + "\n3003 " + no_space + not_written);

  // Another user's file, writable by all, put at the name while the document is written.
  const std::string theirs = shared + "/out.pdf";
  const ChildReport sticky = InChild(
      [&](const std::function<void()>& pause) -> std::string {
        if (setgroups(0, nullptr) != 0 || setresgid(writer, writer, writer) != 0 ||
            setresuid(writer, writer, writer) != 0)
          return "no other user\n";
        PL_HANDLE doc = OpenWithOnePage(theirs);
        if (!doc) return "not opened\n";
        pause();
        std::string said;
        if (int closed = pl_ClosePdf(doc)) said += Failure(doc, closed);
        pl_Finish(&doc);
        return said;
      },
      [&] {
        std::ofstream(theirs) << "the other user's file";
        ASSERT_EQ(chown(theirs.c_str(), stranger, stranger), 0);
        ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
      });
  EXPECT_TRUE(sticky.ended);
  const passwd* entry = getpwuid(stranger);
  const std::string owner = entry ? entry->pw_name : std::to_string(stranger);
  EXPECT_EQ(sticky.text, "3003 File Write Error\nFile name is : " + theirs +
                             "\nthe folder does not let this user replace another user's file (" + owner +
                             "'s, mode 666, in a folder with the sticky bit)" + not_written);
  EXPECT_EQ(pptest::ReadFileBytes(theirs), "the other user's file");
  EXPECT_EQ(Names(shared), std::set<std::string>{"out.pdf"});
}

// A document that is not finished leaves the earlier document at its path byte for byte,
// and nothing of itself under the path's name while it is written; only a killed process,
// which can remove nothing, leaves its hidden temporary file beside the path.
TEST(OutputFile, EarlierDocumentSurvivesEveryUnfinishedDocument) {
  struct Case {
    const char* name;
    std::function<void(PL_HANDLE)> end;  // null: the writing process is killed
    int close;                           // what pl_ClosePdf gives (-1: not called)
  } cases[] = {
      {"failure recorded", [](PL_HANDLE d) { EXPECT_EQ(pl_SetDocInfo(d, nullptr), 3027); }, 3027},
      {"close with a page open", [](PL_HANDLE d) { EXPECT_EQ(pl_CreatePage(d), 0); }, 3027},
      {"never closed", [](PL_HANDLE) {}, -1},
      {"process killed", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string path = dir.file("report.pdf");
    WriteDocument(path);
    const std::string earlier = pptest::ReadFileBytes(path);
    ASSERT_FALSE(earlier.empty());
    if (!c.end) {
      KilledWhileWriting(path);
      EXPECT_EQ(pptest::ReadFileBytes(path), earlier);
      const std::set<std::string> names = Names(dir.path());
      ASSERT_EQ(names.size(), 2u);
      const std::string left = *names.begin();  // '.' sorts first
      EXPECT_EQ(left.rfind(".report.pdf.", 0), 0u) << left;
      EXPECT_EQ(left.substr(left.size() - 5), ".part") << left;
      continue;
    }
    PL_HANDLE doc = OpenWithOnePage(path);
    ASSERT_NE(doc, nullptr);
    c.end(doc);
    EXPECT_EQ(pptest::ReadFileBytes(path), earlier);  // nothing shows under the name yet
    if (c.close >= 0) {
      EXPECT_EQ(pl_ClosePdf(doc), c.close);
    }
    pl_Finish(&doc);
    EXPECT_EQ(pptest::ReadFileBytes(path), earlier);
    pptest::ExpectValidPdf(path);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"report.pdf"});
  }
}

// A finished document takes the path's place: a new file gets the mode any new file gets,
// a replaced one keeps its permissions, and a link at the path keeps pointing at the
// document.
TEST(OutputFile, FinishedDocumentTakesThePlaceOfThePath) {
  pptest::TempDir dir;
  const mode_t mask = umask(0);
  umask(mask);
  const std::string fresh = dir.file("new.pdf");
  WriteDocument(fresh);
  pptest::ExpectValidPdf(fresh);
  EXPECT_EQ(ModeOf(fresh), 0666 & ~mask);

  const std::string kept = dir.file("kept.pdf");
  WriteDocument(kept);
  ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
  const std::string before = pptest::ReadFileBytes(kept);
  PL_HANDLE doc = OpenWithOnePage(kept);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(pl_CreatePage(doc), 0);  // a second page makes the file differ
  ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  ASSERT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
  EXPECT_NE(pptest::ReadFileBytes(kept), before);
  pptest::ExpectValidPdf(kept);
  EXPECT_EQ(ModeOf(kept), 0604u);

  const std::string link = dir.file("link.pdf");
  ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
  WriteDocument(link);
  EXPECT_TRUE(fs::is_symlink(link));
  pptest::ExpectValidPdf(fresh);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"kept.pdf", "link.pdf", "new.pdf"}));
}

// What a finished document does to what was at its path: the user's own file replaced
// keeps its mode and (where the writer may give it) its group, as an editor keeps them; a
// link keeps pointing where it did, and a link to a missing file gets the document there,
// as a plain create would.
TEST(OutputFile, ReplacementKeepsTheFileAndTheLinksAtThePath) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> its text, made in order
    bool existing;                                           // the file written exists before
    std::string written;                                     // where the document lands
  } cases[] = {
      {"regular file", {}, true, "out.pdf"},
      {"link to a file", {{"out.pdf", "real.pdf"}}, true, "real.pdf"},
      {"link to a missing file", {{"out.pdf", "sub/made.pdf"}}, false, "sub/made.pdf"},
      {"links to a missing file", {{"out.pdf", "sub/hop.pdf"}, {"sub/hop.pdf", "../made.pdf"}}, false, "made.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    for (const auto& [link, text] : c.links) ASSERT_EQ(symlink(text.c_str(), dir.file(link).c_str()), 0);
    const std::string written = dir.file(c.written);
    uid_t owner = geteuid();
    gid_t group = getegid();
    if (c.existing) {
      std::ofstream(written) << "the earlier file";
      ASSERT_EQ(chmod(written.c_str(), 0640), 0);
      // Only root may give its file any group; others keep their own.
      if (chown(written.c_str(), uid_t(-1), 65534) == 0) group = 65534;
    }
    const std::set<std::string> names = Names(dir.path()), sub_names = Names(dir.file("sub"));
    WriteDocument(dir.file("out.pdf"));
    pptest::ExpectValidPdf(written);
    struct stat st {};
    ASSERT_EQ(lstat(written.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    if (c.existing) {
      EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    for (const auto& [link, text] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
      EXPECT_EQ(fs::read_symlink(dir.file(link)).string(), text);
    }
    // Nothing else is left: no temporary file beside the link or the document.
    auto without_document = [&](std::set<std::string> names_of_folder) {
      names_of_folder.erase(c.written.substr(c.written.find('/') + 1));
      return names_of_folder;
    };
    EXPECT_EQ(without_document(Names(dir.path())), without_document(names));
    EXPECT_EQ(without_document(Names(dir.file("sub"))), without_document(sub_names));
  }
}

// Opening a document removes the hidden files that killed writers left for the same
// path and no process holds; a file a live writer holds and other names stay.
TEST(OutputFile, OpenRemovesAbandonedFilesOfThePath) {
  pptest::TempDir dir;
  const std::string path = dir.file("report.pdf");
  KilledWhileWriting(path);
  const std::set<std::string> first = Names(dir.path());
  ASSERT_EQ(first.size(), 1u);
  KilledWhileWriting(path);  // its open already removes the first one's file
  const std::set<std::string> second = Names(dir.path());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second, first);
  const int held = open(dir.file(".report.pdf.Held01.part").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::ofstream(dir.file(".other.pdf.Dead01.part")) << "another path's";
  WriteDocument(path);
  pptest::ExpectValidPdf(path);
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{".other.pdf.Dead01.part", ".report.pdf.Held01.part", "report.pdf"}));
  close(held);
}

// A path that cannot take the document fails at the open with 3001 and its name in the
// message, leaves what is there and makes no file.
TEST(OutputFile, PathThatCannotBeWrittenFailsAtTheOpen) {
  pptest::TempDir dir;
  std::ofstream(dir.file("plain.txt")) << "a file, not a folder";
  ASSERT_EQ(mkdir(dir.file("folder.pdf").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo.pdf").c_str(), 0644), 0);
  ASSERT_EQ(symlink("missing/out.pdf", dir.file("dangling.pdf").c_str()), 0);
  ASSERT_EQ(symlink("loop.pdf", dir.file("loop.pdf").c_str()), 0);
  const std::string paths[] = {
      dir.file("missing/out.pdf"),   // no such folder
      dir.file("plain.txt/out.pdf"),  // a file where the folder should be
      dir.file("folder.pdf"),         // a folder at the path
      dir.file("fifo.pdf"),           // not a file a document can replace
      dir.file("folder.pdf/"),        // no file name
      "/proc/docforge-output.pdf",    // a folder nobody may create files in
      dir.file("dangling.pdf"),       // a link into a missing folder
      dir.file("loop.pdf"),           // a link that never ends
  };
  const std::set<std::string> before = Names(dir.path());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 200, 200), 3001);
    const std::u16string message = pl_GetErrorMessage(doc);
    EXPECT_NE(message.find(std::u16string(path.begin(), path.end())), std::u16string::npos);
    pl_Finish(&doc);
    EXPECT_EQ(Names(dir.path()), before);
    EXPECT_TRUE(fs::is_empty(dir.file("folder.pdf")));
  }
}

// In a sticky folder everybody may write in, another user's link on the way to the output
// path (the path itself, a link of a chain, a folder of the path) fails the open with 3001
// and makes, changes and removes nothing where it points; own links are followed.
TEST(OutputFile, AnotherUsersLinkInASharedStickyFolderFailsTheOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  pptest::TempDir dir;
  const std::string shared = dir.file("shared"), victim = dir.file("victim");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
  std::ofstream(victim + "/kept.pdf") << "the victim's file";
  std::ofstream(victim + "/.gone.pdf.Dead01.part") << "an abandoned part the sweep would take";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // in the shared folder, another user's
    std::string path;                                         // below the shared folder
  } cases[] = {
      {"link to a file", {{"a.pdf", victim + "/kept.pdf"}}, "a.pdf"},
      {"link to a missing file", {{"b.pdf", victim + "/new.pdf"}}, "b.pdf"},
      {"link to a missing file beside an abandoned part", {{"c.pdf", victim + "/gone.pdf"}}, "c.pdf"},
      {"link to a folder", {{"d", victim}}, "d/new.pdf"},
  };
  const std::set<std::string> victim_names = Names(victim);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, text] : c.links) {
      ASSERT_EQ(symlink(text.c_str(), (shared + "/" + link).c_str()), 0);
      ASSERT_EQ(lchown((shared + "/" + link).c_str(), 65534, 65534), 0);
    }
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(doc, (shared + "/" + c.path).c_str(), 0, 200, 200), 3001);
    pl_Finish(&doc);
    EXPECT_EQ(Names(victim), victim_names);
    EXPECT_EQ(pptest::ReadFileBytes(victim + "/kept.pdf"), "the victim's file");
  }
  // The same links of this user are followed, as they always were.
  const std::string own = shared + "/own.pdf";
  ASSERT_EQ(symlink((victim + "/own.pdf").c_str(), own.c_str()), 0);
  WriteDocument(own);
  EXPECT_TRUE(fs::is_symlink(own));
  pptest::ExpectValidPdf(victim + "/own.pdf");
}

// Another user's file in a sticky folder that is not this user's cannot be replaced by the
// finished document, whatever its mode: the open refuses it with 3001 and its reason, so
// no document is written for nothing, and nothing is made, changed or removed there. Root
// is refused too, though it owns the folder (as /tmp).
TEST(OutputFile, AnotherUsersFileInAStickyFolderFailsTheOpenWhateverItsMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file and a folder to other users";
  for (const mode_t mode : {mode_t(0644), mode_t(0666)}) {
    SCOPED_TRACE(mode);
    pptest::TempDir dir;
    const std::string shared = dir.file("shared"), theirs = shared + "/a.pdf";
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    std::ofstream(theirs) << "their file";
    ASSERT_EQ(chmod(theirs.c_str(), mode), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65533, 65533), 0);
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    // The folder is another user's: refused on the way, named with its owner and mode.
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(doc, theirs.c_str(), 0, 200, 200), 3001);
    EXPECT_NE(Utf8(pl_GetErrorMessage(doc)).find(shared + " is another user's folder (" + NameOf(65534) + "'s, mode 1777)"),
              std::string::npos)
        << Utf8(pl_GetErrorMessage(doc));
    pl_Finish(&doc);
    EXPECT_EQ(Names(shared), std::set<std::string>{"a.pdf"});
    EXPECT_EQ(pptest::ReadFileBytes(theirs), "their file");
    // Root, which owns the shared folders, takes no other user's file there either; the
    // refusal names the file, also reached through the user's own link.
    ASSERT_EQ(chown(shared.c_str(), 0, 0), 0);
    const std::string own_link = dir.file("mine.pdf");
    ASSERT_EQ(symlink(theirs.c_str(), own_link.c_str()), 0);
    for (const std::string& path : {theirs, own_link}) {
      ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
      EXPECT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 200, 200), 3001);
      char octal[8];
      std::snprintf(octal, sizeof octal, "%03o", unsigned(mode));
      const std::string named = theirs + " is another user's file (" + NameOf(65533) + "'s, mode " + octal + ")";
      EXPECT_NE(Utf8(pl_GetErrorMessage(doc)).find(named), std::string::npos) << Utf8(pl_GetErrorMessage(doc));
      pl_Finish(&doc);
    }
    EXPECT_EQ(pptest::ReadFileBytes(theirs), "their file");
  }
}

// A document that replaces another user's file is the writer's, with the writer's umask:
// it passes on neither that file's owner nor its mode (a file of mode 666 would let its
// owner rewrite the writer's document). Root and a user in a sticky drop folder of their
// own alike; under umask 077 the document is 600.
TEST(OutputFile, ReplacedFileOfAnotherUserPassesNeitherOwnerNorMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files and folders to other users";
  constexpr uid_t kWriter = 65532, kOther = 65533;
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner, writer;
  } cases[] = {
      {"root, in a folder of its own", 0755, 0, 0},
      {"a user, in a sticky drop folder of their own", 01777, kWriter, kWriter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string shared = dir.file("shared"), theirs = shared + "/a.pdf";
    ASSERT_EQ(mkdir(shared.c_str(), c.folder_mode), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
    std::ofstream(theirs) << "their file";
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    // Written in a process of the writer's, under umask 077.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      umask(077);
      if (c.writer != 0 && (setgroups(0, nullptr) != 0 || setgid(c.writer) != 0 || setuid(c.writer) != 0)) _exit(2);
      PL_HANDLE doc = OpenWithOnePage(theirs);
      const bool closed = doc && pl_ClosePdf(doc) == 0;
      pl_Finish(&doc);
      _exit(closed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pptest::ExpectValidPdf(theirs);
    struct stat st {};
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.writer);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// A document is private while it is written (mode 600, whatever the umask or the file it
// replaces), so nobody who opens it then has anything to read; it takes the mode the umask
// gives a new file, or the replaced file's, only once it is written. The file placed is
// the one pl_GetPlacedFile names.
TEST(OutputFile, DocumentIsPrivateWhileWrittenAndNamedByTheFileItWasWritten) {
  pptest::TempDir dir;
  const std::string fresh = dir.file("new.pdf"), kept = dir.file("kept.pdf");
  WriteDocument(kept);
  ASSERT_EQ(chmod(kept.c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::string path;
    mode_t made;
  } cases[] = {{"a new document under umask 022", fresh, 0644}, {"the user's file of mode 644 replaced", kept, 0644}};
  const mode_t before = umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PL_HANDLE doc = OpenWithOnePage(c.path);
    ASSERT_NE(doc, nullptr);
    uint64_t device = 0, inode = 0;
    EXPECT_EQ(pl_GetPlacedFile(doc, &device, &inode), 0);
    std::string part;
    for (const std::string& name : Names(dir.path()))
      if (name.size() > 5 && name.substr(name.size() - 5) == ".part") part = dir.file(name);
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(ModeOf(part), 0600u);
    ASSERT_EQ(pl_ClosePdf(doc), 0);
    EXPECT_EQ(pl_GetPlacedFile(doc, &device, &inode), 1);
    pl_Finish(&doc);
    EXPECT_EQ(ModeOf(c.path), c.made);
    struct stat st {};
    ASSERT_EQ(stat(c.path.c_str(), &st), 0);
    EXPECT_EQ(device, uint64_t(st.st_dev));
    EXPECT_EQ(inode, uint64_t(st.st_ino));
  }
  umask(before);
}

// Every folder on the way to the output path is judged as the gate judges it: a folder
// another user made first in a shared sticky folder (`mkdir -p /shared/reports` finding
// theirs), or one everybody may write that is not sticky, fails the open with its name,
// owner and mode, and nothing is made in it.
TEST(OutputFile, FolderOthersMayChangeOnTheWayFailsTheOpenNamingIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  pptest::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string shared = dir.file("shared"), reports = shared + "/reports", open_folder = dir.file("open");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(reports.c_str(), 0755), 0);
  ASSERT_EQ(chown(reports.c_str(), 65534, 65534), 0);
  ASSERT_EQ(mkdir(open_folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((shared + "/mine").c_str(), 0700), 0);
  struct Case {
    std::string path, why;  // `why` empty: the document is written
  } cases[] = {
      {reports + "/a.pdf", reports + " is another user's folder (" + NameOf(65534) + "'s, mode 755)"},
      {open_folder + "/a.pdf", open_folder + " is a folder other users may write in without the sticky bit (root's, mode 777)"},
      {shared + "/mine/a.pdf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    const int rc = pl_OpenPdf(doc, c.path.c_str(), 0, 200, 200);
    const std::string message = Utf8(pl_GetErrorMessage(doc));
    pl_Finish(&doc);
    if (c.why.empty()) {
      EXPECT_EQ(rc, 0) << message;
      continue;
    }
    EXPECT_EQ(rc, 3001);
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
  }
  EXPECT_TRUE(fs::is_empty(reports));
  EXPECT_TRUE(fs::is_empty(open_folder));
}

}  // namespace
