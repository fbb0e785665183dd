/*
 * Tests the choice of UI language and the lookup of strings by id in a per-language table, each
 * test inside a WinSandbox so its environment changes are undone. GetUiLanguage is driven through
 * PP_UI_LANGUAGE and LANG. LoadString copies UTF-16 text into fixed buffers and returns its
 * length.
 */
#include <gtest/gtest.h>

#include "win/strings.h"
#include "win_sandbox.h"

namespace {

TEST(UiLanguage, ChosenFromTheSettingThenTheLocale) {
  wintest::WinSandbox sandbox;
  const struct {
    const char* setting;
    const char* lang;
    win::UiLanguage expected;
  } cases[] = {{"ja", nullptr, win::UiLanguage::kJapanese},
               {"zh-CN", nullptr, win::UiLanguage::kSimplifiedChinese},
               {"en", "ja_JP.UTF-8", win::UiLanguage::kEnglish},
               {nullptr, "ja_JP.UTF-8", win::UiLanguage::kJapanese},
               {nullptr, "zh_CN.UTF-8", win::UiLanguage::kSimplifiedChinese},
               {nullptr, "C.UTF-8", win::UiLanguage::kEnglish},
               {nullptr, nullptr, win::UiLanguage::kEnglish}};
  // LC_ALL and LC_MESSAGES are cleared so that only LANG feeds the locale cases.
  sandbox.SetEnv("LC_ALL", std::nullopt);
  sandbox.SetEnv("LC_MESSAGES", std::nullopt);
  for (const auto& c : cases) {
    sandbox.SetEnv("PP_UI_LANGUAGE", c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
    sandbox.SetEnv("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
    EXPECT_EQ(win::GetUiLanguage(), c.expected) << (c.setting ? c.setting : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// Each entry is an id followed by its English, Japanese and Simplified Chinese texts, the order
// the tests below read them in.
constexpr win::StringResource kTable[] = {
    {1, "Warning", "警告", "警告！"},
    {6, "Arial", "ＭＳ ゴシック", "宋体"},
};

TEST(StringResources, LoadInTheCurrentLanguageAsUtf16) {
  wintest::WinSandbox sandbox;
  char16_t text[32];
  // The count is in UTF-16 units without the terminator: 5 for Arial, and 7 for the Japanese name
  // counting its space.
  EXPECT_EQ(win::LoadString(kTable, 6, text, 32), 5u);
  EXPECT_EQ(std::u16string(text), u"Arial");
  sandbox.SetEnv("PP_UI_LANGUAGE", "ja");
  EXPECT_EQ(win::LoadString(kTable, 6, text, 32), 7u);
  EXPECT_EQ(std::u16string(text), u"ＭＳ ゴシック");
  sandbox.SetEnv("PP_UI_LANGUAGE", "zh");
  win::LoadString(kTable, 1, text, 32);
  EXPECT_EQ(std::u16string(text), u"警告！");
}

TEST(StringResources, MissingIdAndShortBuffer) {
  wintest::WinSandbox sandbox;
  char16_t text[4] = {u'x'};
  EXPECT_EQ(win::LoadString(kTable, 99, text, 4), 0u);
  EXPECT_EQ(text[0], u'\0');
  // Four units hold three characters and the terminator, so "War" comes back with 3.
  EXPECT_EQ(win::LoadString(kTable, 1, text, 4), 3u);
  EXPECT_EQ(std::u16string(text), u"War");
}

}  // namespace
