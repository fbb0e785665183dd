// A source changed underneath an open reader by another process: truncated, emptied or
// rewritten shorter. The reader keeps reading the file as it was opened; no read ends
// the process with a signal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "reader_fixtures.h"
#include "temp_dir.h"

namespace {

using FOLIANT::CFoliantPage;

// Every page's resources, contents and renumbered objects, joined.
std::string ReadEveryPage(CFoliantPage& reader) {
  std::string all;
  for (unsigned n = 1; n <= reader.getPageCount(); ++n) {
    EXPECT_EQ(reader.setPageNo(n), 0);
    EXPECT_EQ(reader.setStartObjNo(100), 0);
    const std::string* text = nullptr;
    EXPECT_EQ(reader.getPageRes(&text), 0);
    if (text) all += *text;
    EXPECT_EQ(reader.getPageContents(&text), 0);
    if (text) all += *text;
    for (const auto& [id, body] : reader) all += std::to_string(id.first) + " " + body;
  }
  return all;
}

TEST(ChangedSourceTest, AnOpenReaderReadsTheFileAsItWasOpened) {
  pptest::TempDir dir;
  const std::string pristine = dir.file("pristine.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(pristine, 1, false, false, 3));
  CFoliantPage reference(pristine.c_str());
  ASSERT_EQ(reference.init(), 0);
  ASSERT_EQ(reference.getPageCount(), 3u);
  const std::string expected = ReadEveryPage(reference);
  ASSERT_FALSE(expected.empty());

  const struct {
    const char* name;
    std::size_t keep;         // bytes left by truncate
    std::string rewritten;    // written over the file instead, when not empty
  } kCases[] = {
      {"truncated to its header", 100, ""},
      {"truncated to nothing", 0, ""},
      {"rewritten shorter", 0, "%PDF-1.4\nnot the same file\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("changing.pdf");
    std::filesystem::copy_file(pristine, path, std::filesystem::copy_options::overwrite_existing);
    CFoliantPage reader(path.c_str());
    ASSERT_EQ(reader.init(), 0);
    if (c.rewritten.empty()) {
      ASSERT_EQ(::truncate(path.c_str(), off_t(c.keep)), 0);
    } else {
      // In place, as an editor saving over it would, so the open file itself shrinks.
      FILE* f = std::fopen(path.c_str(), "r+b");
      ASSERT_TRUE(f);
      std::fwrite(c.rewritten.data(), 1, c.rewritten.size(), f);
      std::fclose(f);
      ASSERT_EQ(::truncate(path.c_str(), off_t(c.rewritten.size())), 0);
    }
    EXPECT_EQ(ReadEveryPage(reader), expected);
  }
}

}  // namespace
