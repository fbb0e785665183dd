/*
 * Tests for the settings-file, picture-file and color dialog functions, run inside a sandbox where
 * dialog answers (paths, buttons, colors) are queued beforehand and each message box shown is
 * logged. Each test queues the answers, calls the function, then checks its return code, the
 * filled buffer or color, and the log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "outpicker.h"
#include "temp_dir.h"
#include "win/dialogs.h"
#include "win/ui.h"
#include "win_sandbox.h"

namespace {

struct Dialog {
  char file[512] = {};
  win::FileDialog record;
  // Points the record at this object's own buffer with its byte size as capacity, so a chosen path
  // lands in `file`.
  Dialog() {
    record.file = file;
    record.fileCapacity = sizeof file;
  }
};

TEST(SettingFile, NewNameIsAcceptedWithTheHookFlags) {
  wintest::WinSandbox sandbox;
  Dialog d;
  win::QueuePath(sandbox.dir().file("Custom/new.dat").c_str());
  EXPECT_EQ(GetSettingFile(nullptr, nullptr, &d.record), 0);
  EXPECT_EQ(std::string(d.file), sandbox.dir().file("Custom/new.dat"));
  EXPECT_EQ(d.record.flags, 0x80020u);
  EXPECT_TRUE(win::MessageBoxLog().empty());
}

// The No answer brings the dialog back; the second pick is kept after Yes, so two confirmations
// are logged.
TEST(SettingFile, ExistingNameIsReplacedOnlyAfterYes) {
  wintest::WinSandbox sandbox;
  std::string existing = sandbox.dir().file("a.dat");
  wintest::WriteFile(existing, "x");
  Dialog d;
  win::QueuePath(existing.c_str());
  win::QueueButton(win::kIdNo);
  win::QueuePath(existing.c_str());
  win::QueueButton(win::kIdYes);
  EXPECT_EQ(GetSettingFile(nullptr, nullptr, &d.record), 0);
  EXPECT_EQ(std::string(d.file), existing);
  EXPECT_EQ(win::MessageBoxLog().size(), 2u);
}

TEST(SettingFile, NameOfTheSettingsFolderBesideIsRefused) {
  wintest::WinSandbox sandbox;
  std::filesystem::create_directories(sandbox.dir().file("Settings"));
  wintest::WriteFile(sandbox.dir().file("Settings/job.dat"), "x");
  Dialog d;
  win::QueuePath(sandbox.dir().file("CustomSettings/job.dat").c_str());
  // After the refusal the dialog reopens with no queued path left, so the call gives 1.
  EXPECT_EQ(GetSettingFile(nullptr, nullptr, &d.record), 1);  // refused, then nobody answers
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].text, u"This name has been used.");
  EXPECT_EQ(GetSettingFile(nullptr, nullptr, nullptr), 1);
}

TEST(PictureFile, OpenDialogResult) {
  wintest::WinSandbox sandbox;
  std::string picture = sandbox.dir().file("logo.png");
  wintest::WriteFile(picture, "x");
  Dialog d;
  // With no path queued the dialog counts as cancelled and gives 0.
  EXPECT_EQ(GetExistPictureFile(nullptr, &d.record), 0);
  win::QueuePath(picture.c_str());
  EXPECT_NE(GetExistPictureFile(nullptr, &d.record), 0);
  EXPECT_EQ(std::string(d.file), picture);
}

TEST(ColorPattern, ChosenOrCancelledIsNonZeroAndABadRecordIsZero) {
  wintest::WinSandbox sandbox;
  win::ColorDialog dialog;
  dialog.rgbResult = 0x123456;
  // With no color queued the call still gives non-zero and leaves rgbResult as it was.
  EXPECT_NE(GetColorPattern(&dialog), 0);
  EXPECT_EQ(dialog.rgbResult, 0x123456u);
  win::QueueColor(0x0000FF);
  EXPECT_NE(GetColorPattern(&dialog), 0);
  EXPECT_EQ(dialog.rgbResult, 0x0000FFu);
  EXPECT_EQ(GetColorPattern(nullptr), 0);
}

}  // namespace
