#include "job_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

struct Expected {
  int line;
  std::string verb;
  std::vector<std::string> words;
  std::string rest;
  int unclosed = -1;
};

std::vector<Expected> ReadAll(const std::string& text) {
  pptest::TempDir dir;
  const std::string path = dir.file("job.job");
  std::ofstream(path, std::ios::binary) << text;
  printjob::JobScriptReader reader(path);
  std::string error;
  EXPECT_TRUE(reader.Open(error)) << error;
  std::vector<Expected> read;
  for (printjob::Statement s; reader.Next(s, error);) read.push_back({s.line, s.verb, s.words, s.rest, s.unclosed});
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

// A word beginning with a double quote runs to its closing quote, spaces included, with
// \" and \\ inside standing for " and \ and what follows the quote joined to it; a quote
// inside a word, or in the verb, is a character like any other.
TEST(JobScript, QuotedWordsHoldSpacesAndEscapes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
    int unclosed;
  } cases[] = {
      {R"(font "/fonts/2019 Sans.ttf" 80)", {"/fonts/2019 Sans.ttf", "80"}, -1},
      {R"(font "/fonts/Noto CJK.ttc":1 80 bold)", {"/fonts/Noto CJK.ttc:1", "80", "bold"}, -1},
      {R"(bitmap "a \"b\" \\c.bmp" 1 2)", {R"(a "b" \c.bmp)", "1", "2"}, -1},
      {R"(bitmap "C:\Our pictures\x.bmp" 1)", {R"(C:\Our pictures\x.bmp)", "1"}, -1},
      {R"(bitmap "" 1)", {"", "1"}, -1},
      {R"(copybits C:\logo.bmp 5" 6)", {R"(C:\logo.bmp)", R"(5")", "6"}, -1},
      {"brush pattern \"tile\tof mine.bmp\"", {"pattern", "tile\tof mine.bmp"}, -1},
      {R"("verb" x)", {"x"}, -1},
      {R"(font "/fonts/no end.ttf 80)", {"/fonts/no end.ttf 80"}, 0},
      {R"(text 1 2 He said "hi there)", {"1", "2", "He", "said", "hi there"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<Expected> read = ReadAll(c.line + "\n");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].words, c.words);
    EXPECT_EQ(read[0].unclosed, c.unclosed);
  }
  // The rest of the line stays as written, quotes and escapes included.
  EXPECT_EQ(ReadAll("text 1 2 \"a \\\" b\"\n")[0].rest, "1 2 \"a \\\" b\"");
}

}  // namespace
