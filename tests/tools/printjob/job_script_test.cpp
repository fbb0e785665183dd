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

}  // namespace
