// The mixed Latin text of the comparison pages: words of several Western languages with
// their accents, quotes, dashes, digits and currency signs, all inside Windows-1252 so
// that every library compared can show them through a simple font.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct TextLine {
  float x = 0, y = 0;    // baseline start in points, y up from the page's bottom edge
  float size = 0;        // font size in points
  std::string utf8;
  std::u16string utf16;
  std::string cp1252;    // the same text in Windows-1252
};

// The lines of page `page` (0-based) of an A4 page: a heading and a full page of body
// text. The same page number gives the same text; empty if a line cannot be converted.
std::vector<TextLine> MakeTextPage(int page);

// Words picked by `seed`, as many as fit in `max_chars` characters (at least one).
std::string MakeTextLine(unsigned seed, int max_chars);

// Pages of English prose: the words of `text` (UTF-8) filled into lines of at most
// `max_chars` characters, 55 lines of 10-point type a page, the text starting again where
// it runs out. Empty when `text` has no word or a line cannot be converted.
std::vector<std::vector<TextLine>> MakeProsePages(const std::string& text, int pages, int max_chars);

// The same pages one at a time, for a job too long to hold whole.
class ProseLines {
 public:
  ProseLines(const std::string& text, int max_chars);
  // The next page's lines; empty when the text has no word or a line cannot be converted.
  std::vector<TextLine> NextPage();

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 0;
  int max_chars_;
};

// Plain English text of some 5,600 words, in base-files: the prose of the comparisons.
inline constexpr char kProseFile[] = "/usr/share/common-licenses/GPL-3";

// Fills utf16 and cp1252 from utf8; false when the text leaves Windows-1252.
bool ConvertLine(TextLine& line);

}  // namespace bench
