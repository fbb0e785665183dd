/*
 * Tests the UTF-8/UTF-16 conversions: round trips, including a character outside the basic plane,
 * U+FFFD for malformed input, and the sized functions' measuring and short-buffer results.
 */
#include <gtest/gtest.h>

#include "win/errors.h"
#include "win/text.h"

namespace {

TEST(TextConversion, RoundTripsAcrossPlanes) {
  const std::u16string samples[] = {u"", u"report.pdf", u"保存为PDF文件", u"上書きしますか？",
                                    u"\U0001F600 emoji"};
  for (const auto& s : samples) EXPECT_EQ(win::ToUtf16(win::ToUtf8(s)), s);
}

TEST(TextConversion, MalformedInputBecomesReplacementCharacter) {
  EXPECT_EQ(win::ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(win::ToUtf8(lone), "x\xEF\xBF\xBDy");
}

TEST(TextConversion, MeasuresAndRefusesShortBuffers) {
  // A null output of size 0 only measures: two units for two characters.
  EXPECT_EQ(win::Utf8ToUtf16("日本", std::string_view::npos, nullptr, 0), 2u);
  char16_t out[2];
  // Three units do not fit in two, so 0 is returned and the last error is set.
  EXPECT_EQ(win::Utf8ToUtf16("日本語", std::string_view::npos, out, 2), 0u);
  EXPECT_EQ(win::GetLastError(), win::kErrorInsufficientBuffer);
  char utf8[8];
  EXPECT_EQ(win::Utf16ToUtf8(u"日本", std::u16string_view::npos, utf8, sizeof utf8), 6u);
  EXPECT_STREQ(utf8, "日本");
}

}  // namespace
