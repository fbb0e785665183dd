/*
 * Maps UTF-16 units to single-byte codes and writes text in the byte forms that PDF strings and
 * URIs take. Each of the two tables is built on its accessor's first call. The build loops over
 * byte values, takes the bytes whose character differs from their value from a small array, then
 * sorts by Unicode so Lookup can binary-search. ToWinAnsi and ToPdfDocEncoding read through those
 * accessors, and ToPdfDocString gives up at the first unit with no byte. ToUtf16BE and
 * PercentEncodeUri are plain byte arithmetic with no failure result.
 */
#include "core/text_encoding.h"

#include <algorithm>
#include <array>

namespace docforge {
namespace {

// Unicode value of the bytes 0x80-0x9F; 0 where the byte has no character.
constexpr std::array<char16_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Unicode value of the bytes 0x18-0x1F (spacing accents) and 0x80-0xA0.
constexpr std::array<char16_t, 8> kPdfDocAccents = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                                    0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char16_t, 33> kPdfDocHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

// Lookup's lower_bound needs this ascending order; the pairs are taken by value and returned
// sorted.
std::vector<CodePair> SortedByUnicode(std::vector<CodePair> pairs) {
  std::sort(pairs.begin(), pairs.end(),
            [](const CodePair& a, const CodePair& b) { return a.unicode < b.unicode; });
  return pairs;
}

// Code page 1252 from 0x20: the no-break space and the soft hyphen keep their bytes, so
// they stay in the one-byte font beside the other Western characters.
std::vector<CodePair> BuildWinAnsi() {
  std::vector<CodePair> pairs;
  // Bytes below 0x20 get no pair, so control characters have no WinAnsi byte; 0x41 pairs with
  // U+0041, while 0x80-0x9F take their value from kWinAnsiHigh at b - 0x80.
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    char16_t u = (b >= 0x80 && b <= 0x9F) ? kWinAnsiHigh[b - 0x80] : char16_t(b);
    if (u) pairs.push_back({uint8_t(b), u});
  }
  return SortedByUnicode(std::move(pairs));
}

std::vector<CodePair> BuildPdfDoc() {
  std::vector<CodePair> pairs;
  // Indexes stay in range: 0x18-0x1F give kPdfDocAccents 0-7 and 0x80-0xA0 give kPdfDocHigh 0-32;
  // skipping 0xAD leaves U+00AD with no PDFDocEncoding byte.
  for (int b = 0x18; b <= 0xFF; ++b) {
    if (b == 0x7F || b == 0xAD) continue;
    char16_t u = b < 0x20 ? kPdfDocAccents[b - 0x18]
                 : (b >= 0x80 && b <= 0xA0) ? kPdfDocHigh[b - 0x80]
                                            : char16_t(b);
    if (u) pairs.push_back({uint8_t(b), u});
  }
  return SortedByUnicode(std::move(pairs));
}

bool Lookup(const std::vector<CodePair>& table, char16_t code, uint8_t* byte) {
  auto it = std::lower_bound(table.begin(), table.end(), code,
                             [](const CodePair& p, char16_t c) { return p.unicode < c; });
  // A miss leaves *byte untouched, so callers must check the result before reading it.
  if (it == table.end() || it->unicode != code) return false;
  *byte = it->byte;
  return true;
}

}  // namespace

const std::vector<CodePair>& WinAnsiTable() {
  static const std::vector<CodePair> table = BuildWinAnsi();
  return table;
}

const std::vector<CodePair>& PdfDocEncodingTable() {
  static const std::vector<CodePair> table = BuildPdfDoc();
  return table;
}

bool ToWinAnsi(char16_t code, uint8_t* byte) { return Lookup(WinAnsiTable(), code, byte); }

bool ToPdfDocEncoding(char16_t code, uint8_t* byte) {
  return Lookup(PdfDocEncodingTable(), code, byte);
}

std::optional<std::string> ToPdfDocString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) {
    uint8_t b;
    if (!ToPdfDocEncoding(u, &b)) return std::nullopt;
    out += char(b);
  }
  return out;
}

// For example u"A" gives FE FF 00 41; units are copied as they stand, so a surrogate pair becomes
// four bytes after the mark.
std::string ToUtf16BE(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  out.reserve(2 + text.size() * 2);
  for (char16_t u : text) {
    out += char(u >> 8);
    out += char(u & 0xFF);
  }
  return out;
}

std::string PercentEncodeUri(std::string_view utf8) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const auto byte = static_cast<uint8_t>(c);
    // A space becomes %20, and é as UTF-8 (C3 A9) becomes %C3%A9.
    if (byte > 0x20 && byte < 0x7F) {
      out += c;
      continue;
    }
    out += '%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

void SetNameListEntry(std::vector<NameListEntry>& list, uint32_t index, std::string_view name,
                      uint8_t flag) {
  // Resizing fills new slots with empty names and flag 0, and size_t{index} + 1 cannot wrap even
  // for the largest uint32_t index; index 3 on a one-entry list makes four entries.
  if (list.size() <= index) list.resize(size_t{index} + 1);
  list[index] = {std::string(name), flag};
}

}  // namespace docforge
