// Single-byte encodings of UTF-16 text: PDFDocEncoding for text strings, WinAnsi for
// simple fonts, and the UTF-16BE text-string form behind the byte-order mark FE FF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docforge {

struct CodePair {
  uint8_t byte;
  char16_t unicode;
};

// The tables, sorted by Unicode value.
const std::vector<CodePair>& WinAnsiTable();
const std::vector<CodePair>& PdfDocEncodingTable();

bool ToWinAnsi(char16_t code, uint8_t* byte);
bool ToPdfDocEncoding(char16_t code, uint8_t* byte);

// The PDFDocEncoding bytes of `text`, or nothing when some character has no byte.
std::optional<std::string> ToPdfDocString(std::u16string_view text);

// The UTF-16 text-string form as bytes: FE FF, then each unit most significant byte first.
std::string ToUtf16BE(std::u16string_view text);

// A URI as PDF holds it, in 7-bit ASCII: every byte of `utf8` outside 0x21..0x7E (the
// bytes of non-ASCII characters, spaces and controls) becomes %XX, as a browser sends an
// address typed with them. Other bytes, '%' among them, stay as given.
std::string PercentEncodeUri(std::string_view utf8);

// A list of {name, flag} entries addressed by index.
struct NameListEntry {
  std::string name;
  uint8_t flag = 0;
};
// Sets entry `index`, appending empty entries up to it when the list is shorter.
void SetNameListEntry(std::vector<NameListEntry>& list, uint32_t index, std::string_view name,
                      uint8_t flag);

}  // namespace docforge
