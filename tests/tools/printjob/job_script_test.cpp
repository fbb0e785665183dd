#include "job_script.h"

#include <gtest/gtest.h>

#include <unicode/ustring.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "win/text.h"

namespace {

struct Expected {
  int line;
  std::string verb;
  std::vector<std::string> words;
  std::string rest;
};

std::vector<Expected> ReadAll(const std::string& text) {
  pptest::TempDir dir;
  const std::string path = dir.file("job.job");
  std::ofstream(path, std::ios::binary) << text;
  printjob::JobScriptReader reader(path);
  std::string error;
  EXPECT_TRUE(reader.Open(error)) << error;
  std::vector<Expected> read;
  for (printjob::Statement s; reader.Next(s, error);) read.push_back({s.line, s.verb, s.words, s.rest});
  EXPECT_EQ(error, "");
  return read;
}

TEST(JobScript, StatementsArePartedIntoVerbWordsAndRestLineByLine) {
  // One statement reused for every line: nothing of a longer line stays in a shorter one.
  const std::string text =
      "# a comment\n"
      "\n"
      "   \t\n"
      "text 600 700 Two  words\r\n"
      "\tfont\tsans.ttf 100  italic \n"
      "close\n"
      "  # an indented comment\n"
      "move 1\v2\f3\n"
      "\v\n"
      "line 5 6";
  const std::vector<Expected> expected = {
      {4, "text", {"600", "700", "Two", "words"}, "600 700 Two  words"},
      {5, "font", {"sans.ttf", "100", "italic"}, "sans.ttf 100  italic "},
      {6, "close", {}, ""},
      {8, "move", {"1", "2", "3"}, "1\v2\f3"},
      {9, "", {}, "\v"},
      {10, "line", {"5", "6"}, "5 6"},
  };
  const std::vector<Expected> read = ReadAll(text);
  ASSERT_EQ(read.size(), expected.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(expected[i].line);
    EXPECT_EQ(read[i].line, expected[i].line);
    EXPECT_EQ(read[i].verb, expected[i].verb);
    EXPECT_EQ(read[i].words, expected[i].words);
    EXPECT_EQ(read[i].rest, expected[i].rest);
  }
}

// A text statement's UTF-8 is converted without the system's conversion when it is
// well-formed, to the same units; anything else is left to the system's conversion. ICU's
// strict conversion judges which is which. Every one- and two-byte sequence is tried,
// and longer ones from every kind of lead byte with trail bytes at the edges of the
// ranges, each between two letters and after runs of ASCII that put it at every place of
// eight bytes taken at once.
TEST(JobScript, WellFormedUtf8GivesTheSystemsUnitsAndNothingElseIsTaken) {
  const std::vector<unsigned char> leads = {0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1,
                                            0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  const std::vector<unsigned char> trails = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                             0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF4, 0xFF};
  std::vector<std::string> inputs = {"", "plain", std::string("nul\0inside", 10)};
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, char(a)));
    for (int b = 0; b < 256; ++b) inputs.push_back({char(a), char(b)});
  }
  for (unsigned char a : leads)
    for (unsigned char b : trails)
      for (unsigned char c : trails) {
        inputs.push_back({char(a), char(b), char(c)});
        for (unsigned char d : trails) inputs.push_back({char(a), char(b), char(c), char(d)});
      }
  size_t well_formed = 0;
  std::u16string out = u"left over";
  for (const std::string& sequence : inputs) {
    for (size_t before : {1, 8, 9, 10, 11, 12, 13, 14, 15}) {
      const std::string text = std::string("0123456789abcdef").substr(0, before) + sequence + "ghijklmnopq";
      UErrorCode status = U_ZERO_ERROR;
      int32_t needed = 0;
      u_strFromUTF8(nullptr, 0, &needed, text.data(), int32_t(text.size()), &status);
      const bool valid = status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
      const bool taken = printjob::WellFormedUtf8ToUtf16(text, out);
      ASSERT_EQ(taken, valid) << testing::PrintToString(text);
      if (taken) {
        ++well_formed;
        ASSERT_EQ(out, win::ToUtf16(text)) << testing::PrintToString(text);
      }
    }
  }
  EXPECT_GT(well_formed, 20000u);
}

}  // namespace
