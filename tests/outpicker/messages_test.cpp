// outpicker's texts in the three languages, as the user sees them in its message boxes.
#include <gtest/gtest.h>

#include <filesystem>

#include "outpicker.h"
#include "temp_dir.h"
#include "win/dialogs.h"
#include "win/text.h"
#include "win/ui.h"
#include "win_sandbox.h"

namespace {

struct Texts {
  const char* language;
  std::u16string s1, s2, s3, s4, s5, s6;
};

const Texts kTexts[] = {
    {"en", u"Save as PDF file", u"The precees can't use the file , another process is using it.\n\n",
     u"This name has been used.", u"Save as", u"Cover it?", u" has been used.\r\nCover it?"},
    {"ja", u"PDFファイルに名前をつけて保存",
     u"プロセスはファイルにアクセスできません。別のプロセスが使用中です。\n\n",
     u"その名称は使用できません", u"名前をつけて保存", u"上書きしますか？",
     u"は既に存在します。\r\n上書きしますか？"},
    {"zh", u"保存为PDF文件", u"本进程不能使用此文件，因为其他进程正在使用\n\n", u"该文件名已被使用。",
     u"保存", u"是否覆盖？", u"已被使用。\r\n是否覆盖？"},
};

struct Shown {
  std::u16string text, caption;
};

// Runs the four situations that show a text of the table; returns what was shown.
std::vector<Shown> ShowEveryText(const wintest::WinSandbox& sandbox, std::string* existing,
                                 std::string* bad) {
  *existing = sandbox.documents() + "report.pdf";
  wintest::WriteFile(*existing, "x");
  *bad = sandbox.dir().file("missing/out.pdf");
  char path[OUTPICKER_PATH_CAPACITY];
  // Overwrite question (6 with caption 4), then an uncreatable file (2 with caption 1).
  win::QueuePath("report.pdf");
  win::QueueButton(win::kIdNo);
  win::QueuePath(bad->c_str());
  win::QueueDialogCancel();
  GetFile("report.pdf", path, 0);
  // The settings dialog: an existing name (5 with caption 4), a name hidden in the
  // "Settings" folder (3 with caption 4).
  std::filesystem::create_directories(sandbox.dir().file("Settings"));
  std::filesystem::create_directories(sandbox.dir().file("Custom"));
  wintest::WriteFile(sandbox.dir().file("Settings/job.dat"), "x");
  char file[512] = {};
  win::FileDialog dialog;
  dialog.file = file;
  dialog.fileCapacity = sizeof file;
  win::QueuePath(existing->c_str());
  win::QueueButton(win::kIdNo);
  win::QueuePath(sandbox.dir().file("Custom/job.dat").c_str());
  win::QueueDialogCancel();
  GetSettingFile(nullptr, nullptr, &dialog);
  std::vector<Shown> shown;
  for (const auto& r : win::MessageBoxLog()) shown.push_back({r.text, r.caption});
  return shown;
}

TEST(Messages, EveryTextInEveryLanguage) {
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.language);
    wintest::WinSandbox sandbox;
    sandbox.SetEnv("PP_UI_LANGUAGE", t.language);
    std::string existing, bad;
    auto shown = ShowEveryText(sandbox, &existing, &bad);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, win::ToUtf16(existing) + t.s6);
    EXPECT_EQ(shown[0].caption, t.s4);
    // The fixed text in the language, then the path and (in English) what stands in the way.
    EXPECT_EQ(shown[1].text.rfind(t.s2 + win::ToUtf16(bad) + u"\nthe folder ", 0), 0u);
    EXPECT_EQ(shown[1].caption, t.s1);
    EXPECT_EQ(shown[2].text, t.s5);
    EXPECT_EQ(shown[2].caption, t.s4);
    EXPECT_EQ(shown[3].text, t.s3);
    EXPECT_EQ(shown[3].caption, t.s4);
  }
}

}  // namespace
