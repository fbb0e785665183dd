#include <gtest/gtest.h>

#include <cstring>

#include "process.h"
#include "temp_dir.h"
#include "win/dialogs.h"
#include "win/ui.h"
#include "win_sandbox.h"

namespace {

TEST(MessageBoxes, DefaultAnswersWithNothingQueued) {
  wintest::WinSandbox sandbox;
  const struct {
    unsigned type;
    int answer;
  } cases[] = {{win::kMbOk, win::kIdOk},
               {win::kMbOkCancel | win::kMbIconError, win::kIdOk},
               {win::kMbYesNo | win::kMbIconWarning, win::kIdYes},
               {win::kMbYesNoCancel, win::kIdYes}};
  // With nothing queued, each of these boxes answers OK or Yes.
  for (const auto& c : cases) EXPECT_EQ(win::MessageBox(u"text", u"caption", c.type), c.answer);
}

TEST(MessageBoxes, TakeQueuedButtonsAndKeepARecord) {
  wintest::WinSandbox sandbox;
  win::QueueButton(win::kIdNo);
  win::QueueButton(win::kIdNo);  // not offered by an OK box: the default is used
  win::QueueButton(win::kIdCancel);
  // The first queued No answers the Yes/No box. The second No is not a button of the OK box, so it
  // is used up and OK is returned, which leaves Cancel for the OK/Cancel box.
  EXPECT_EQ(win::MessageBox(u"Cover it?", u"Save as", win::kMbYesNo), win::kIdNo);
  EXPECT_EQ(win::MessageBoxA("load docforge.dll failed", "126", win::kMbOk), win::kIdOk);
  EXPECT_EQ(win::MessageBox(u"x", u"y", win::kMbOkCancel), win::kIdCancel);
  // One entry per box in call order; the narrow MessageBoxA texts are kept as UTF-16.
  auto log = win::MessageBoxLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].text, u"load docforge.dll failed");
  EXPECT_EQ(log[1].caption, u"126");
  EXPECT_EQ(log[0].answer, win::kIdNo);
  EXPECT_EQ(win::QueuedAnswerCount(), 0u);
}

TEST(MessageBoxes, AnswersFileFeedsAnotherProcess) {
  wintest::WinSandbox sandbox;
  std::string answers = sandbox.dir().file("answers.txt");
  // The lines mix CRLF and LF endings and are used in the order the tool asks: No for the box, a
  // name for the save dialog, a colour for the chooser.
  wintest::WriteFile(answers, "no\r\npath chosen.pdf\ncolor FF8000\nnonsense\n");
  sandbox.SetEnv("PP_UI_ANSWERS", answers);
  auto run = pptest::RunCommand({UI_TOOL, "/out/report.pdf"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The file gives the colour as RRGGBB and the tool prints rgbResult raw, so FF8000 comes back as
  // 0080FF with red in the low byte. The chosen name keeps the proposal's folder /out.
  EXPECT_EQ(run.out, "answer 7\nsaved /out/chosen.pdf\ncolour 0080FF\n");
  // Each box is echoed on stderr as caption, colon, text.
  EXPECT_NE(run.err.find("[message box] Save as: Cover it?"), std::string::npos) << run.err;
}

// Counts kept by RecordingHook, which reaches them through the dialog's hookData.
struct HookCalls {
  int file_ok = 0;
  int keep_open = 0;  // how many of the next file-OK notifications are refused
  std::string last_path;
};

// Only file-OK notifications count. The path is recorded, and while keep_open is positive 1 is
// returned to refuse the choice, otherwise 0 to accept it.
int RecordingHook(win::FileDialog* dialog, win::DialogNotification notification, const char* path) {
  auto* calls = static_cast<HookCalls*>(dialog->hookData);
  if (notification != win::DialogNotification::kFileOk) return 0;
  ++calls->file_ok;
  calls->last_path = path;
  if (calls->keep_open > 0) {
    --calls->keep_open;
    return 1;
  }
  return 0;
}

// The dialog points at this object's own file buffer and HookCalls, so the proposed path must be
// shorter than 512 bytes.
struct SaveDialog {
  char file[512] = {};
  HookCalls calls;
  win::FileDialog dialog;
  explicit SaveDialog(const std::string& proposed) {
    std::strcpy(file, proposed.c_str());
    dialog.file = file;
    dialog.fileCapacity = sizeof file;
    dialog.defaultExtension = "pdf";
    dialog.flags = win::kOfnExplorer | win::kOfnEnableHook;
    dialog.hook = RecordingHook;
    dialog.hookData = &calls;
  }
};

TEST(FileDialogs, SaveDialogAcceptsItsProposalWhenNothingIsQueued) {
  wintest::WinSandbox sandbox;
  // Unattended, the proposal is accepted with its backslash turned into a slash and .pdf added,
  // and the hook still sees one file-OK.
  SaveDialog d("/out\\folder/report");
  ASSERT_TRUE(win::GetSaveFileName(&d.dialog));
  EXPECT_STREQ(d.file, "/out/folder/report.pdf");
  EXPECT_TRUE(d.dialog.unattended);
  EXPECT_EQ(d.calls.file_ok, 1);
}

TEST(FileDialogs, QueuedNamesAreTakenInTheProposalsFolder) {
  wintest::WinSandbox sandbox;
  // A bare queued name replaces only the file name and keeps the proposal's folder.
  win::QueuePath("chosen.pdf");
  SaveDialog d("/out/folder/report.pdf");
  ASSERT_TRUE(win::GetSaveFileName(&d.dialog));
  EXPECT_STREQ(d.file, "/out/folder/chosen.pdf");
  EXPECT_FALSE(d.dialog.unattended);
}

TEST(FileDialogs, HookKeepsTheDialogOpenUntilAnotherChoice) {
  wintest::WinSandbox sandbox;
  win::QueuePath("/a/first.pdf");
  win::QueuePath("/a/second.pdf");
  SaveDialog d("/out/report.pdf");
  // The hook refuses the first path, so the second queued path is taken after two file-OKs.
  d.calls.keep_open = 1;
  ASSERT_TRUE(win::GetSaveFileName(&d.dialog));
  EXPECT_STREQ(d.file, "/a/second.pdf");
  EXPECT_EQ(d.calls.file_ok, 2);
}

TEST(FileDialogs, KeptOpenWithNobodyToAnswerIsCancelled) {
  wintest::WinSandbox sandbox;
  SaveDialog d("/out/report.pdf");
  // Once the first choice is refused and nothing is queued, the dialog is cancelled, which is not
  // an error: the extended error is 0.
  d.calls.keep_open = 5;
  EXPECT_FALSE(win::GetSaveFileName(&d.dialog));
  EXPECT_EQ(d.calls.file_ok, 1);
  EXPECT_EQ(win::CommDlgExtendedError(), 0u);
}

TEST(FileDialogs, CancelAndTooSmallBuffer) {
  wintest::WinSandbox sandbox;
  win::QueueDialogCancel();
  SaveDialog d("/out/report.pdf");
  EXPECT_FALSE(win::GetSaveFileName(&d.dialog));
  EXPECT_EQ(win::CommDlgExtendedError(), 0u);
  // "/", 600 bytes and ".pdf" make 605 bytes, more than the 512-byte buffer holds.
  win::QueuePath(("/" + std::string(600, 'n') + ".pdf").c_str());
  SaveDialog longer("/out/report.pdf");
  EXPECT_FALSE(win::GetSaveFileName(&longer.dialog));
  EXPECT_EQ(win::CommDlgExtendedError(), win::kCdErrBufferTooSmall);
}

TEST(FileDialogs, OpenDialogNeedsAnAnswerAndAnExistingFile) {
  wintest::WinSandbox sandbox;
  std::string picture = sandbox.dir().file("logo.bmp");
  wintest::WriteFile(picture, "BM");
  char file[512] = {};
  win::FileDialog dialog;
  dialog.file = file;
  dialog.fileCapacity = sizeof file;
  dialog.initialFolder = sandbox.dir().path().c_str();
  dialog.flags = win::kOfnFileMustExist;
  // An open dialog has no default to accept, so with nothing queued it returns false.
  EXPECT_FALSE(win::GetOpenFileName(&dialog));
  win::QueuePath("missing.bmp");
  // missing.bmp is looked up in initialFolder and does not exist, so kOfnFileMustExist refuses it
  // with a message box and the next queued name is taken.
  win::QueuePath("logo.bmp");
  ASSERT_TRUE(win::GetOpenFileName(&dialog));
  EXPECT_EQ(std::string(file), picture);
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);  // the missing file was refused
}

TEST(ColorDialog, QueuedColourOrCancel) {
  wintest::WinSandbox sandbox;
  win::ColorDialog dialog;
  EXPECT_FALSE(win::ChooseColor(&dialog));
  win::QueueColor(0x00332211);
  ASSERT_TRUE(win::ChooseColor(&dialog));
  EXPECT_EQ(dialog.rgbResult, 0x00332211u);
  // A null dialog fails with an initialization error rather than a cancel.
  EXPECT_FALSE(win::ChooseColor(nullptr));
  EXPECT_EQ(win::CommDlgExtendedError(), win::kCdErrInitialization);
}

}  // namespace
