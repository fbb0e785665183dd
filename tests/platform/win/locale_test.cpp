/*
 * Checks how the default language identifier is taken from the locale variables. LC_ALL wins over
 * LC_CTYPE, which wins over LANG, and unknown, C or unset locales all give one default identifier.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "win/locale.h"
#include "win_sandbox.h"

namespace {

// A null pointer becomes nullopt, which the sandbox treats as unsetting the variable.
std::optional<std::string> Value(const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; }

TEST(SystemDefaultLocale, LanguageIdentifierFromTheLocaleSettings) {
  wintest::WinSandbox sandbox;
  const struct {
    const char *all, *ctype, *lang;
    uint16_t expected;
  } cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", 0x0411},    {nullptr, nullptr, "zh_CN.UTF-8", 0x0804},
      {nullptr, nullptr, "zh_TW.Big5", 0x0404},     {nullptr, nullptr, "zh-TW", 0x0404},
      {nullptr, nullptr, "zh_HK.UTF-8", 0x0C04},    {nullptr, nullptr, "zh_SG", 0x1004},
      {nullptr, nullptr, "zh", 0x0804},             {nullptr, nullptr, "ja", 0x0411},
      {nullptr, nullptr, "jam_JM", 0x0409},         {nullptr, nullptr, "de_DE.UTF-8", 0x0409},
      {nullptr, nullptr, "C", 0x0409},              {nullptr, nullptr, nullptr, 0x0409},
      {nullptr, "ja_JP.UTF-8", "zh_CN.UTF-8", 0x0411}, {"zh_TW.UTF-8", "ja_JP.UTF-8", "en_US", 0x0404},
  };
  // jam_JM must not match ja, so the language code is compared whole, while zh-TW with a hyphen
  // must match like zh_TW.
  for (const auto& c : cases) {
    sandbox.SetEnv("LC_ALL", Value(c.all));
    sandbox.SetEnv("LC_CTYPE", Value(c.ctype));
    sandbox.SetEnv("LANG", Value(c.lang));
    EXPECT_EQ(win::GetSystemDefaultLangID(), c.expected)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
  EXPECT_EQ(win::PrimaryLangId(0x0804), 0x04);
  EXPECT_EQ(win::SubLangId(0x0804), 0x02);
}

}  // namespace
