/*
 * Tests the automated naming path of GetFile and the automation file that GetFile,
 * SetDriverErrInfo and OpenPDFfile write. Each case makes a fresh WinSandbox and drives GetFile
 * only through the PDF_AUTO, PDF_SAVEAS, PDF_FOLDER, PDF_COUNT and PDF_INI variables. It then
 * checks four results: the path returned, the PDF_COUNT left behind, the [Driver] section of the
 * ini file, and the per-thread note explaining a failure. OpenPDFfile is checked through the
 * sandbox's shell-open record, and dialogs through the default name in the documents folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "outpicker.h"
#include "temp_dir.h"
#include "win/profile.h"
#include "win/shell.h"
#include "win/ui.h"
#include "win_sandbox.h"

namespace {

using Env = std::optional<std::string>;

std::string IniValue(const std::string& ini, const char* key) {
  char value[512];
  size_t n = win::GetPrivateProfileString("Driver", key, "<none>", value, sizeof value, ini.c_str());
  return std::string(value, n);
}

// Returns "<unset>" for a missing variable, so an unset variable is told apart from an empty one.
std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "<unset>";
}

struct AutomaticCase {
  const char* what;
  Env automation, save_as, folder, count;
  bool with_ini;
  const char* expected_path;  // null: the dialog chose (its default, in the documents folder)
  const char* count_after;
  const char* ini_get_file;
};

// With folder C:\out\doc, count 7 gives doc_007.pdf and leaves 8 in PDF_COUNT. Count 0 gives
// doc.pdf and stays 0, and 1000 keeps all four digits. Every case that leaves PDF_AUTO, PDF_FOLDER
// or PDF_COUNT short, or sets PDF_SAVEAS to 1, falls back to the dialog's default instead.
TEST(GetFileAutomation, NamesFromFolderAndCount) {
  const AutomaticCase cases[] = {
      {"count 0 keeps the count", "1", {}, "C:\\out\\doc", "0", true, "C:\\out\\doc.pdf", "0", "0"},
      {"count 7 numbers up", "1", {}, "C:\\out\\doc", "7", true, "C:\\out\\doc_007.pdf", "8", "0"},
      {"save-as 0 is no dialog", "1", "0", "/out/doc", "12", true, "/out/doc_012.pdf", "13", "0"},
      {"count 1000 keeps all digits", "1", {}, "/out/doc", "1000", true, "/out/doc_1000.pdf", "1001", "0"},
      {"missing ini writes nothing", "1", {}, "/out/doc", "0", false, "/out/doc.pdf", "0", "<none>"},
      {"a command in the folder stays text", "1", {}, "/out/$(touch pwned)`id`", "2", true,
       "/out/$(touch pwned)`id`_002.pdf", "3", "0"},
      {"save-as shows the dialog", "1", "1", "/out/doc", "7", true, nullptr, "7", "<none>"},
      {"no count shows the dialog", "1", {}, "/out/doc", {}, true, nullptr, "<unset>", "<none>"},
      {"no folder shows the dialog", "1", {}, {}, "7", true, nullptr, "7", "<none>"},
      {"automation off shows the dialog", "0", {}, "/out/doc", "7", true, nullptr, "7", "<none>"},
  };
  // A new sandbox for each case keeps the variables and the ini file of one case out of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wintest::WinSandbox sandbox;
    std::string ini = sandbox.dir().file("auto.ini");
    sandbox.SetEnv("PDF_AUTO", c.automation);
    sandbox.SetEnv("PDF_SAVEAS", c.save_as);
    sandbox.SetEnv("PDF_FOLDER", c.folder);
    sandbox.SetEnv("PDF_COUNT", c.count);
    sandbox.SetEnv("PDF_INI", c.with_ini ? Env(ini) : Env());
    char path[OUTPICKER_PATH_CAPACITY] = {};
    ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
    std::string expected = c.expected_path ? c.expected_path : sandbox.documents() + "report.pdf";
    EXPECT_EQ(std::string(path), expected);
    EXPECT_EQ(EnvValue("PDF_COUNT"), c.count_after);
    EXPECT_EQ(IniValue(ini, "GetFile"), c.ini_get_file);
    // Checked for every case: the folder containing shell syntax must be used as literal text, so
    // no file named pwned may appear.
    EXPECT_FALSE(pptest::FileExists("pwned"));
  }
}

// The count lives in the process environment. Two jobs take 7 and 8 in turn and leave 9, and no
// message box appears.
TEST(GetFileAutomation, CountNumbersUpAcrossJobsOfOneProcess) {
  wintest::WinSandbox sandbox;
  sandbox.SetEnv("PDF_AUTO", "1");
  sandbox.SetEnv("PDF_FOLDER", "/out/doc");
  sandbox.SetEnv("PDF_COUNT", "7");
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("a", path, 0), 0);
  EXPECT_STREQ(path, "/out/doc_007.pdf");
  ASSERT_EQ(GetFile("b", path, 0), 0);
  EXPECT_STREQ(path, "/out/doc_008.pdf");
  EXPECT_EQ(EnvValue("PDF_COUNT"), "9");
  EXPECT_TRUE(win::MessageBoxLog().empty());
}

// An automatic name of 260 bytes or more, numbered or the one file of a count of 0, names
// no file, counts nothing, and says why in the note and the automation file.
TEST(GetFileAutomation, NameTooLongForTheCallerFailsWithoutCountingAndSaysWhy) {
  // folder is the folder's total length, so the name is built from "/out/" plus folder - 5
  // letters. 300 with "_003.pdf" gives 308 bytes. 256 with ".pdf" gives exactly 260, the shortest
  // name that is refused.
  struct Case {
    const char* count;
    size_t folder;  // the folder's length, with "/out/"
    const char* name_end;
  } cases[] = {{"3", 300, "_003.pdf"}, {"0", 300, ".pdf"}, {"0", 256, ".pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.count) + " " + std::to_string(c.folder));
    wintest::WinSandbox sandbox;
    const std::string ini = sandbox.dir().file("auto.ini");
    sandbox.SetEnv("PDF_AUTO", "1");
    sandbox.SetEnv("PDF_INI", ini);
    const std::string folder = "/out/" + std::string(c.folder - 5, 'd');
    sandbox.SetEnv("PDF_FOLDER", folder);
    sandbox.SetEnv("PDF_COUNT", c.count);
    // The sentinel text shows that a failed call writes nothing into the caller's buffer.
    char path[OUTPICKER_PATH_CAPACITY] = "untouched";
    EXPECT_EQ(GetFile("a", path, 0), 1);
    EXPECT_STREQ(path, "untouched");
    // A refused name must not use up a count, so PDF_COUNT keeps its old value.
    EXPECT_EQ(EnvValue("PDF_COUNT"), c.count);
    const std::string why =
        "the automatic name " + folder + c.name_end + " is longer than 259 bytes, so no file is named";
    char note[1024] = "";
    GetFileNote(note, sizeof note);
    EXPECT_EQ(std::string(note), why);
    // The same reason goes to the ini file as an error code and text, as well as to the note.
    EXPECT_EQ(IniValue(ini, "ErrCode"), "4003");
    EXPECT_EQ(IniValue(ini, "ErrInfo"), why);
  }
}

TEST(GetFileAutomation, CountsThatCannotNumberAFileFailWithoutCounting) {
  // A negative count numbers no file, and the largest signed 64-bit value has no next count to
  // store. Both fail and leave buffer and count as they were.
  for (const char* count : {"-5", "9223372036854775807"}) {
    SCOPED_TRACE(count);
    wintest::WinSandbox sandbox;
    sandbox.SetEnv("PDF_AUTO", "1");
    sandbox.SetEnv("PDF_FOLDER", "/out/doc");
    sandbox.SetEnv("PDF_COUNT", count);
    char path[OUTPICKER_PATH_CAPACITY] = "untouched";
    EXPECT_EQ(GetFile("a", path, 0), 1);
    EXPECT_STREQ(path, "untouched");
    EXPECT_EQ(EnvValue("PDF_COUNT"), count);
  }
}

// The note of a GetFile that named no file is the calling thread's: another thread, whose
// own last GetFile named one, reads none.
TEST(GetFileAutomation, NoteOfAFailedNameIsTheCallingThreadsOwn) {
  wintest::WinSandbox sandbox;
  sandbox.SetEnv("PDF_AUTO", "1");
  sandbox.SetEnv("PDF_FOLDER", "/out/doc");
  // A count of -5 makes GetFile fail, so this thread has a note to read.
  sandbox.SetEnv("PDF_COUNT", "-5");
  char path[OUTPICKER_PATH_CAPACITY] = "";
  ASSERT_EQ(GetFile("a", path, 0), 1);
  char note[256] = "";
  GetFileNote(note, sizeof note);
  EXPECT_NE(std::string(note), "");
  size_t other = 0;
  // A fresh thread that never called GetFile must see an empty note. Its size query returns 1, the
  // terminator only, and join runs before other is read.
  std::thread([&] { other = GetFileNote(nullptr, 0); }).join();
  EXPECT_EQ(other, 1u);  // the terminator alone
  // Asked with a null buffer, GetFileNote reports the note's length plus one for the terminator.
  EXPECT_EQ(GetFileNote(nullptr, 0), std::string(note).size() + 1);
}

// The ini file keeps one line per key, in the order the keys were first written. The second
// SetDriverErrInfo replaces the 3019 values, so only 5004 remains, and the automated open adds
// OpenPDF=0 without opening anything.
TEST(AutomationFile, DriverSectionAfterAJob) {
  wintest::WinSandbox sandbox;
  std::string ini = sandbox.dir().file("auto.ini");
  std::string folder = sandbox.dir().file("doc");
  sandbox.SetEnv("PDF_AUTO", "1");
  sandbox.SetEnv("PDF_FOLDER", folder);
  sandbox.SetEnv("PDF_COUNT", "0");
  sandbox.SetEnv("PDF_INI", ini);
  char path[OUTPICKER_PATH_CAPACITY];
  ASSERT_EQ(GetFile("report.pdf", path, 0), 0);
  // SetDriverErrInfo returns the code it was given.
  EXPECT_EQ(SetDriverErrInfo(3019, u"Memory Not Enough Error"), 3019);
  EXPECT_EQ(SetDriverErrInfo(5004, u"output PDF file success!"), 5004);
  // OpenPDFfile needs an existing file, so a minimal PDF header is written at the chosen path.
  wintest::WriteFile(path, "%PDF-1.4\n");
  EXPECT_EQ(OpenPDFfile(path), 0);
  EXPECT_EQ(pptest::ReadFileBytes(ini),
            "[Driver]\nGetFile=0\nErrCode=5004\nErrInfo=output PDF file success!\nOpenPDF=0\n");
  EXPECT_TRUE(win::ShellOpenRecord().empty());  // an automated run opens nothing
}

TEST(AutomationFile, ErrorTextIsWrittenAsUtf8OnOneLine) {
  wintest::WinSandbox sandbox;
  std::string ini = sandbox.dir().file("auto.ini");
  sandbox.SetEnv("PDF_AUTO", "1");
  sandbox.SetEnv("PDF_INI", ini);
  // The newline in the text must become a space, so ErrInfo stays on one line. The Japanese text
  // must come back intact as UTF-8.
  EXPECT_EQ(SetDriverErrInfo(1003, u"フォント\nFont name is : ＭＳ ゴシック"), 1003);
  EXPECT_EQ(IniValue(ini, "ErrInfo"), "フォント Font name is : ＭＳ ゴシック");
  EXPECT_EQ(IniValue(ini, "ErrCode"), "1003");
}

// PDF_AUTO and PDF_INI are both required. Each call here lacks one of them, so no ini file may
// appear.
TEST(AutomationFile, NothingIsWrittenOutsideAutomatedRuns) {
  wintest::WinSandbox sandbox;
  std::string ini = sandbox.dir().file("auto.ini");
  sandbox.SetEnv("PDF_INI", ini);
  EXPECT_EQ(SetDriverErrInfo(5001, u"icuuc30.dll"), 5001);
  sandbox.SetEnv("PDF_AUTO", "1");
  // nullopt unsets the variable.
  sandbox.SetEnv("PDF_INI", std::nullopt);
  EXPECT_EQ(SetDriverErrInfo(5001, u"icuuc30.dll"), 5001);
  EXPECT_FALSE(pptest::FileExists(ini));
}

// With save-as on, the file goes to the shell once and OpenPDF is still written to the ini file.
TEST(OpenPdf, SaveAsRunOpensTheFileAndStillWritesTheIni) {
  wintest::WinSandbox sandbox;
  std::string ini = sandbox.dir().file("auto.ini");
  std::string pdf = sandbox.dir().file("out.pdf");
  wintest::WriteFile(pdf, "%PDF-1.4\n");
  sandbox.SetEnv("PDF_AUTO", "1");
  sandbox.SetEnv("PDF_SAVEAS", "1");
  sandbox.SetEnv("PDF_INI", ini);
  EXPECT_EQ(OpenPDFfile(pdf.c_str()), 0);
  EXPECT_EQ(IniValue(ini, "OpenPDF"), "0");
  ASSERT_EQ(win::ShellOpenRecord().size(), 1u);
  EXPECT_EQ(win::ShellOpenRecord()[0], pdf);
}

// Without automation both calls reach the shell, so the record holds two entries, even though the
// missing file makes the second call return 1.
TEST(OpenPdf, InteractiveRunOpensAndReportsFailure) {
  wintest::WinSandbox sandbox;
  std::string pdf = sandbox.dir().file("out.pdf");
  wintest::WriteFile(pdf, "%PDF-1.4\n");
  EXPECT_EQ(OpenPDFfile(pdf.c_str()), 0);
  EXPECT_EQ(OpenPDFfile(sandbox.dir().file("gone.pdf").c_str()), 1);
  EXPECT_EQ(win::ShellOpenRecord().size(), 2u);
}

}  // namespace
