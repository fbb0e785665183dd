/*
 * Builds the text lines of the comparison pages. MakeTextLine draws seeded words from a fixed
 * multilingual list. MakeTextPage lays a heading and 50 body lines down the page. ProseLines walks
 * the words of a given text cyclically into 55 lines a page. Every line passes through
 * ConvertLine, which uses ICU to fill UTF-16 and Windows-1252 from the UTF-8, and one failed line
 * empties the whole page.
 */
#include "latin_text.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <algorithm>
#include <random>
#include <sstream>
#include <string_view>

namespace bench {

namespace {

// English, French, German, Spanish, Portuguese, Italian, Danish and Swedish words, with
// the typographic signs office documents carry.
constexpr std::array<std::string_view, 64> kWords = {
    "the",      "quarterly", "report",     "shows",     "growth",   "in",        "every",
    "région",   "où",        "l’équipe",   "a",         "réalisé",  "à",         "Noël",
    "größere",  "Übersicht", "für",        "Straße",    "Müller",   "Ärger",     "Öl",
    "señor",    "año",       "mañana",     "¿qué?",     "¡olé!",    "corazón",   "educação",
    "São",      "Paulo",     "ação",       "più",       "perché",   "città",     "così",
    "København", "æble",     "ørred",      "på",        "Göteborg", "Malmö",     "Åre",
    "€1.250,00", "£99.95",   "$12,345.67", "¥5000",     "«guillemets»", "“quoted”", "‘single’",
    "—",        "–",         "…",          "§ 12",      "© 2026",   "®",         "™",
    "½",        "¼",         "°C",         "µm",        "±0,5",     "naïve",     "façade",
    "Œuvre"};

// Lets unique_ptr close the ICU converter on every return path of ConvertLine.
struct ConverterClose {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

}  // namespace

std::string MakeTextLine(unsigned seed, int max_chars) {
  // The engine treats a seed of 0 as 1, so shifting by one keeps seeds 0 and 1 from giving the
  // same line.
  std::minstd_rand random(seed + 1);
  std::string line;
  for (;;) {
    const std::string_view word = kWords[random() % kWords.size()];
    // Characters, not bytes, fill the line: count the UTF-8 lead bytes.
    size_t chars = 0;
    for (char c : line) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    for (char c : word) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // The count includes the candidate word, and the +1 is its separating space. With max_chars
    // 20, "the quarterly" (13) plus "report" (6) gives 20, which still fits. The first word is
    // always taken, even when it alone is longer than the limit.
    if (!line.empty() && int(chars) + 1 > max_chars) break;
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

bool ConvertLine(TextLine& line) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // UTF-16 never needs more code units than the UTF-8 has bytes, so this size is enough, and
  // `length` then trims the string to the real count.
  line.utf16.assign(line.utf8.size(), u'\0');
  u_strFromUTF8(line.utf16.data(), int32_t(line.utf16.size()), &length, line.utf8.data(),
                int32_t(line.utf8.size()), &status);
  if (U_FAILURE(status)) return false;
  line.utf16.resize(size_t(length));

  std::unique_ptr<UConverter, ConverterClose> cp1252(ucnv_open("windows-1252", &status));
  if (U_FAILURE(status)) return false;
  // A character outside the code page is an error here, not a substitution.
  ucnv_setFromUCallBack(cp1252.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // Windows-1252 writes one byte per character, so one byte per UTF-16 unit is enough.
  line.cp1252.assign(line.utf16.size(), '\0');
  length = ucnv_fromUChars(cp1252.get(), line.cp1252.data(), int32_t(line.cp1252.size()),
                           line.utf16.data(), int32_t(line.utf16.size()), &status);
  if (U_FAILURE(status)) return false;
  line.cp1252.resize(size_t(length));
  return true;
}

namespace {
// Left margin, first baseline, body size and line spacing, all in points.
constexpr float kLeft = 56, kTop = 790, kBody = 10, kLeading = 14;
}  // namespace

ProseLines::ProseLines(const std::string& text, int max_chars) : max_chars_(max_chars) {
  std::istringstream in(text);
  // Splitting on whitespace turns newlines and runs of spaces into single spaces.
  for (std::string word; in >> word;) words_.push_back(std::move(word));
}

std::vector<TextLine> ProseLines::NextPage() {
  constexpr int kLinesPerPage = 55;
  std::vector<TextLine> page;
  if (words_.empty()) return page;
  for (int i = 0; i < kLinesPerPage; ++i) {
    TextLine line;
    line.x = kLeft;
    line.y = kTop - kLeading * float(i);
    line.size = kBody;
    // Bytes count characters in ASCII prose; a word longer than a line stands alone.
    do {
      if (!line.utf8.empty()) line.utf8 += ' ';
      line.utf8 += words_[next_];
      next_ = (next_ + 1) % words_.size();
    } while (int(line.utf8.size() + 1 + words_[next_].size()) <= max_chars_);
    // Prose outside Windows-1252 fails here and empties the page, which MakeProsePages turns into
    // an empty result.
    if (!ConvertLine(line)) return {};
    page.push_back(std::move(line));
  }
  return page;
}

std::vector<std::vector<TextLine>> MakeProsePages(const std::string& text, int pages, int max_chars) {
  ProseLines prose(text, max_chars);
  std::vector<std::vector<TextLine>> result;
  for (int i = 0; i < pages; ++i) {
    result.push_back(prose.NextPage());
    if (result.back().empty()) return {};
  }
  return result;
}

std::vector<TextLine> MakeTextPage(int page) {
  std::vector<TextLine> lines;
  TextLine heading;
  heading.x = kLeft;
  heading.y = kTop;
  heading.size = 18;
  // Page index 2 gives a heading starting "Page 3 — ", followed by up to 36 characters of words.
  heading.utf8 = "Page " + std::to_string(page + 1) + " — " + MakeTextLine(unsigned(page) * 7919u, 36);
  lines.push_back(heading);
  for (int i = 0; i < 50; ++i) {
    TextLine body;
    body.x = kLeft;
    body.y = kTop - 30 - kLeading * float(i);
    body.size = kBody;
    body.utf8 = MakeTextLine(unsigned(page) * 131u + unsigned(i), 90);
    lines.push_back(body);
  }
  // Conversion runs only after all 51 lines are built; one failure discards the page.
  for (TextLine& line : lines)
    if (!ConvertLine(line)) return {};
  return lines;
}

}  // namespace bench
