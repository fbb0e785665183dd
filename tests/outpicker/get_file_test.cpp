/*
 * Tests the interactive dialog path of GetFile under a WinSandbox. Queued paths, button answers
 * and cancels are used in turn by the file dialog and the message boxes. When nothing is queued,
 * the dialog accepts its proposed name. MessageBoxLog records each box shown, and SavedFolder
 * reads the remembered folder from the registry with the external registry tool. The cases cover
 * cleaning the proposed name, making the documents folder, remembering the chosen folder, the
 * overwrite question, refusing files that cannot be used, and failures that must change nothing.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "outpicker.h"
#include "process.h"
#include "temp_dir.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/ui.h"
#include "win_sandbox.h"

namespace {

// The HKCU key whose PDFSavePath value holds the folder of the last chosen file.
constexpr char kKey[] = "SOFTWARE\\NORVANE\\Foliant\\2.0\\";

std::string SavedFolder() {
  auto run = pptest::RunCommand({REGISTRY_TOOL, "get", "HKCU", kKey, "PDFSavePath"});
  return run.exit_code == 0 ? run.out : "<none>";
}

TEST(GetFileDialog, DefaultNameLosesForbiddenCharactersBehindTheDocumentsFolder) {
  const struct {
    const char* document;
    const char* offered;
  } cases[] = {{"a/b:c", "a_b_c.pdf"},
               {"report.pdf", "report.pdf"},
               {"|?:\\;/,<>*\".pdf", "___________.pdf"},
               {"売上 2024.pdf", "売上 2024.pdf"}};
  for (const auto& c : cases) {
    wintest::WinSandbox sandbox;
    char path[OUTPICKER_PATH_CAPACITY];
    // On failure the message names the document that was passed in.
    ASSERT_EQ(GetFile(c.document, path, 0), 0) << c.document;
    EXPECT_EQ(std::string(path), sandbox.documents() + c.offered);
  }
}

// A new account has no documents folder yet: the dialog's folder is made, as the
// system's is, and the proposed file is saved there without a message.
TEST(GetFileDialog, MissingDocumentsFolderIsMadeForTheProposedFile) {
  wintest::WinSandbox sandbox;
  const std::string documents = sandbox.dir().file("home/Documents");
  // Points the documents folder at a path that does not exist yet.
  sandbox.SetEnv("PP_DOCUMENTS_DIR", documents);
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
  // The folder is joined with "/", because this path has no trailing separator, unlike
  // sandbox.documents().
  EXPECT_EQ(std::string(path), documents + "/report.pdf");
  EXPECT_TRUE(std::filesystem::is_directory(documents));
  EXPECT_TRUE(win::MessageBoxLog().empty());
}

// The folder is stored with a trailing "/". The second call queues no path, so its default name,
// second.pdf from the new document, lands in the remembered folder.
TEST(GetFileDialog, ChosenFolderIsRememberedForTheNextJobAndOtherProcesses) {
  wintest::WinSandbox sandbox;
  std::string folder = sandbox.dir().file("jobs");
  std::filesystem::create_directories(folder);
  win::QueuePath((folder + "/first.pdf").c_str());
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
  EXPECT_EQ(std::string(path), folder + "/first.pdf");
  EXPECT_EQ(SavedFolder(), folder + "/");
  // The next dialog starts in the remembered folder.
  ASSERT_EQ(GetFile("second.pdf", path, 0), 0);
  EXPECT_EQ(std::string(path), folder + "/second.pdf");
}

// A stored folder that no longer exists is ignored, and the dialog proposes the documents folder.
TEST(GetFileDialog, RememberedFolderThatIsGoneFallsBackToDocuments) {
  wintest::WinSandbox sandbox;
  auto set = pptest::RunCommand({REGISTRY_TOOL, "set", "HKCU", kKey, "PDFSavePath",
                                 sandbox.dir().file("removed") + "/"});
  ASSERT_EQ(set.exit_code, 0);
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
  EXPECT_EQ(std::string(path), sandbox.documents() + "report.pdf");
}

// The answers run in order. The relative name report.pdf resolves in the documents folder and
// draws the overwrite question, No brings the dialog back, and other.pdf is accepted. Exactly one
// box appears, with the full path, the caption "Save as", and Yes/No with a warning icon.
TEST(GetFileDialog, ExistingFileAsksAndNoKeepsTheDialogOpen) {
  wintest::WinSandbox sandbox;
  std::string existing = sandbox.documents() + "report.pdf";
  wintest::WriteFile(existing, "earlier job");
  win::QueuePath("report.pdf");
  win::QueueButton(win::kIdNo);
  win::QueuePath("other.pdf");
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
  EXPECT_EQ(std::string(path), sandbox.documents() + "other.pdf");
  auto log = win::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, win::ToUtf16(existing) + u" has been used.\r\nCover it?");
  EXPECT_EQ(log[0].caption, u"Save as");
  EXPECT_EQ(log[0].type, unsigned(win::kMbYesNo | win::kMbIconWarning));
}

// Yes only accepts the name. The old contents must stay until the job itself writes the file.
TEST(GetFileDialog, YesKeepsTheExistingFileIntactUntilTheJobWrites) {
  wintest::WinSandbox sandbox;
  std::string existing = sandbox.documents() + "report.pdf";
  wintest::WriteFile(existing, "earlier job");
  win::QueueButton(win::kIdYes);
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
  EXPECT_EQ(std::string(path), existing);
  EXPECT_EQ(pptest::ReadFileBytes(existing), "earlier job");
}

// A third argument of 1 turns off the overwrite question, so no box appears and the file is
// untouched.
TEST(GetFileDialog, NoOverwritePromptAcceptsAnExistingFileSilently) {
  wintest::WinSandbox sandbox;
  wintest::WriteFile(sandbox.documents() + "report.pdf", "earlier job");
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 1), 0);
  EXPECT_TRUE(win::MessageBoxLog().empty());
  EXPECT_EQ(pptest::ReadFileBytes(path), "earlier job");
}

// Whatever check GetFile makes on a new name must not leave a file at the returned path.
TEST(GetFileDialog, NewFileIsTestedWithoutLeavingItBehind) {
  wintest::WinSandbox sandbox;
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("fresh.pdf", path, 0), 0);
  EXPECT_FALSE(pptest::FileExists(path));
}

// The file under the missing folder cannot be made, so one error box appears and the dialog comes
// back and takes good.pdf. The text gives the fixed message, the path, and then the reason.
TEST(GetFileDialog, FileThatCannotBeCreatedGivesTheMessageAndTheDialogAgain) {
  wintest::WinSandbox sandbox;
  std::string bad = sandbox.dir().file("no-such-folder/out.pdf");
  win::QueuePath(bad.c_str());
  win::QueuePath("good.pdf");
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
  EXPECT_EQ(std::string(path), sandbox.documents() + "good.pdf");
  auto log = win::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  // The fixed text and the path first, then what stands in the way.
  EXPECT_EQ(log[0].text, u"The precees can't use the file , another process is using it.\n\n" + win::ToUtf16(bad) +
                             u"\nthe folder " + win::ToUtf16(sandbox.dir().file("no-such-folder")) +
                             u" does not exist and cannot be made");
  EXPECT_EQ(log[0].caption, u"Save as PDF file");
  EXPECT_EQ(log[0].type, unsigned(win::kMbIconError));
}

// A link another user put in a shared sticky folder (as /tmp) is no file the dialog may
// choose: the message and the dialog again, and the file it points at untouched. The
// user's own link there is chosen as before.
TEST(GetFileDialog, AnotherUsersLinkInASharedStickyFolderGivesTheMessageAndTheDialogAgain) {
  // Making a link owned by another uid needs root, so the test is skipped otherwise. The folder
  // gets mode 01777, sticky and writable by all.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  wintest::WinSandbox sandbox;
  const std::string shared = sandbox.dir().file("shared"), victim = sandbox.dir().file("victim.pdf");
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  wintest::WriteFile(victim, "the victim's file");
  const std::string theirs = shared + "/theirs.pdf", mine = shared + "/mine.pdf";
  ASSERT_EQ(symlink(victim.c_str(), theirs.c_str()), 0);
  ASSERT_EQ(lchown(theirs.c_str(), 65534, 65534), 0);
  ASSERT_EQ(symlink(victim.c_str(), mine.c_str()), 0);
  win::QueuePath(theirs.c_str());
  win::QueuePath(mine.c_str());
  char path[OUTPICKER_PATH_CAPACITY];
  // With the overwrite question off, the only box expected is the refusal of theirs.pdf. The
  // user's own link, mine.pdf, is then accepted.
  ASSERT_EQ(GetFile("report.pdf", path, 1), 0);
  EXPECT_EQ(std::string(path), mine);
  auto log = win::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, u"The precees can't use the file , another process is using it.\n\n" +
                             win::ToUtf16(theirs) + u"\n" + win::ToUtf16(theirs) +
                             u" is another user's link (" + win::ToUtf16(getpwuid(65534) ? getpwuid(65534)->pw_name : "65534") + u"'s) in a shared sticky folder");
  // The file the refused link points at must keep its contents.
  EXPECT_EQ(pptest::ReadFileBytes(victim), "the victim's file");
}

// Another user's file in a sticky folder that is not the user's, whatever its mode, is no
// file the dialog may choose either: the system would not let the job replace it, so the
// message says whose it is and the dialog comes again; the file stays as it was.
TEST(GetFileDialog, AnotherUsersFileInAStickyFolderGivesTheMessageAndTheDialogAgain) {
  // Here both the sticky folder and the file belong to other uids, and the file has mode 0666. It
  // is refused even though anyone may write it.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  wintest::WinSandbox sandbox;
  const std::string shared = sandbox.dir().file("shared");
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
  const std::string theirs = shared + "/theirs.pdf";
  wintest::WriteFile(theirs, "their file, writable by all");
  ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65533, 65533), 0);
  win::QueuePath(theirs.c_str());
  win::QueuePath("good.pdf");
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 1), 0);
  EXPECT_EQ(std::string(path), sandbox.documents() + "good.pdf");
  auto log = win::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  const passwd* owner = getpwuid(65533);
  EXPECT_EQ(log[0].text, u"The precees can't use the file , another process is using it.\n\n" +
                             win::ToUtf16(theirs) + u"\n" + win::ToUtf16(theirs) + u" is another user's file (" +
                             win::ToUtf16(owner ? owner->pw_name : "65533") +
                             u"'s, mode 666) in a sticky folder, where this user may neither replace nor write it; "
                             u"choose a name of your own");
  EXPECT_EQ(pptest::ReadFileBytes(theirs), "their file, writable by all");
}

// Each case must return 1, leave the sentinel in the buffer and store no folder. messages counts
// the boxes expected before GetFile gives up.
TEST(GetFileDialog, FailuresLeaveTheCallersBufferAndTheRegistryAlone) {
  const struct {
    const char* what;
    void (*setup)(wintest::WinSandbox&);
    size_t messages;
  } cases[] = {
      {"cancel", [](wintest::WinSandbox&) { win::QueueDialogCancel(); }, 0},
      {"unanswered dialog on a documents folder that cannot be made gives up",
       [](wintest::WinSandbox& s) {
         // A plain file named "plain" blocks the creation of plain/Documents. With no queued
         // answer, the dialog cannot go on after its one message.
         std::ofstream(s.dir().file("plain")) << "a file, not a folder";
         s.SetEnv("PP_DOCUMENTS_DIR", s.dir().file("plain/Documents"));
       },
       1},
      {"path too long for the caller is refused like an unusable file",
       [](wintest::WinSandbox& s) {
         // The path is over 300 bytes before the sandbox prefix, too long for the caller's buffer.
         // It draws one message, and the cancel that follows ends the call.
         std::string folder = s.dir().file(std::string(200, 'f'));
         std::filesystem::create_directories(folder);
         win::QueuePath((folder + "/" + std::string(100, 'n') + ".pdf").c_str());
         win::QueueDialogCancel();
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wintest::WinSandbox sandbox;
    c.setup(sandbox);
    char path[OUTPICKER_PATH_CAPACITY] = "untouched";
    EXPECT_EQ(GetFile("report.pdf", path, 0), 1);
    EXPECT_STREQ(path, "untouched");
    EXPECT_EQ(win::MessageBoxLog().size(), c.messages);
    EXPECT_EQ(SavedFolder(), "<none>");
  }
}

}  // namespace
